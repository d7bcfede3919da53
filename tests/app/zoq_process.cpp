/*
 * Runs the program under test as a child process and gives the tests its exit code and output as
 * plain values. runZoq sends stdout and stderr to files in a scratch folder of its own, waits for
 * the child, and reads the files before that folder is deleted. The text can then go through
 * splitLines or parseTextLog.
 */
#include "zoq_process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace zoq::testing {

ScratchDir::ScratchDir() {
  // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds the
  // real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "zoq-app-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDir::write(const std::string& name, const std::string& text) const {
  const std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete when its
  // path is returned.
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<LogLine> parseTextLog(const std::string& out) {
  static const std::regex line(R"(^\s*(\d+)\s+\S+\s+(\w+)\s+(.*)$)");
  std::vector<LogLine> lines;
  for (const std::string& text : splitLines(out)) {
    std::smatch m;
    // Lines of another shape are skipped; "12 0.1667 info hello" gives 12, "info" and "hello",
    // without the time.
    if (std::regex_match(text, m, line)) lines.push_back({std::stoi(m[1].str()), m[2].str(), m[3].str()});
  }
  return lines;
}

std::filesystem::path appFixture(const std::string& name) {
  return std::filesystem::path(ZOQ_FIXTURES_DIR) / "app" / name;
}

ZoqRun runZoq(const std::vector<std::string>& args, const std::filesystem::path& workingDir) {
  ScratchDir capture;
  const std::string outPath = (capture.path() / "stdout").string();
  const std::string errPath = (capture.path() / "stderr").string();
  const std::string dir = workingDir.empty() ? capture.path().string() : workingDir.string();

  std::vector<std::string> argv{ZOQ_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 means that the setup failed, 127 below that execv did.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(dir.c_str()) != 0)
      _exit(126);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  ZoqRun run;
  if (pid < 0) return run;
  int status = 0;
  // A signal can interrupt the wait, so it is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}

} // namespace zoq::testing
