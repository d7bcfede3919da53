// Where `zoq` finds the bundled demo: beside the program in an install, wherever the install sits.

#include "command_line.hpp"
#include "zoq_process.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;

TEST(InstallLocation, TheDemoIsFoundFromTheExecutable) {
  ScratchDir scratch;
  const fs::path prefix = scratch.path() / "somewhere" / "else";
  fs::create_directories(prefix / "bin");
  scratch.write("somewhere/else/bin/zoq", "");
  const fs::path sourceTree = app::defaultProjectFolder(fs::path());
  ASSERT_FALSE(sourceTree.empty()) << "a build tree finds the demo of its sources";

  // Without an installed copy beside the program, the build tree's sources are used.
  EXPECT_EQ(app::defaultProjectFolder(prefix / "bin" / "zoq"), sourceTree);

  // With one, that copy comes first, even though the sources are still there.
  fs::create_directories(prefix / "share" / "zoq" / "demo");
  EXPECT_EQ(app::defaultProjectFolder(prefix / "bin" / "zoq"), prefix / "share" / "zoq" / "demo");
  // The program's folder may be reached through "..": the answer is the plain path.
  EXPECT_EQ(app::defaultProjectFolder(prefix / "share" / ".." / "bin" / "zoq"), prefix / "share" / "zoq" / "demo");
}

TEST(InstallLocation, TheRunningProgramKnowsItsOwnPath) {
  const fs::path self = app::executablePath();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(fs::exists(self));
  EXPECT_TRUE(self.is_absolute());
}

} // namespace
} // namespace zoq::testing
