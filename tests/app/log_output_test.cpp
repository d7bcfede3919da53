// The run's log on standard output: handed over frame by frame, and every write checked.

#include "zoq_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zoq::testing {
namespace {

using ::testing::HasSubstr;

/// Starts `zoq` with its stdout on `outFd` and its stderr on `errFd`; returns the process id.
pid_t startZoq(std::vector<std::string> args, int outFd, int errFd) {
  // `args` is taken by value, so the program name can go in front, and the pointers collected
  // below refer to strings that live until execv.
  args.insert(args.begin(), ZOQ_BINARY);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit leaves without running the test program's exit handlers
    // or flushing its copied buffers.
    _exit(127);
  }
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal gives a negative number, such as -9 for SIGKILL, so it cannot be mistaken
  // for an exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(LogOutput, ALogThatCannotBeWrittenEndsTheRunWithExitOneAndAMessage) {
  for (const char* format : {"text", "jsonl"}) {
    SCOPED_TRACE(format);
    ScratchDir scratch;
    const std::string errPath = (scratch.path() / "stderr").string();
    // Opening /dev/full succeeds but each write to it fails with ENOSPC, whose text the message on
    // stderr must carry.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = startZoq({"run", "--log", format}, full, err);
    close(full);
    close(err);
    EXPECT_EQ(waitExit(pid), 1);
    EXPECT_THAT(readFile(errPath), HasSubstr("zoq: cannot write the log to standard output: No space left on device"));
  }
}

TEST(LogOutput, AFramesLinesReachAPipeWhileTheRunGoesOn) {
  ScratchDir scratch;
  const std::string script = scratch
                                 .write("input.json", "[{\"time\": 0, \"call\": {\"object\": \"/Probe\", \"component\": "
                                                      "\"LogMessage\", \"method\": \"Info\", \"arg\": \"first\"}}]")
                                 .string();
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int err = open("/dev/null", O_WRONLY);
  // Far more frames than the test waits for: the line must come while the run is still going.
  const pid_t pid = startZoq({"run", appFixture("probe").string(), "--frames", "100000000", "--input", script}, pipeFds[1], err);
  // The parent must drop its write end. Otherwise read would not report the end of the pipe if the
  // child exited without a line, and the loop below would hang.
  close(pipeFds[1]);
  close(err);
  std::string out;
  char buffer[256];
  while (out.find('\n') == std::string::npos) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  // With WNOHANG the result is 0 while the child still runs, which shows that the line came before
  // the run ended. This has to be asked before the kill.
  const pid_t ended = waitpid(pid, &status, WNOHANG);
  kill(pid, SIGKILL);
  if (ended == 0) waitpid(pid, &status, 0);
  close(pipeFds[0]);
  EXPECT_EQ(ended, 0) << "the log came only when the run ended";
  EXPECT_THAT(out, HasSubstr("first"));
}

} // namespace
} // namespace zoq::testing
