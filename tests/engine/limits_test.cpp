// Limits on content that could be huge: past them a content error before anything is read.

#include "test_world.hpp"

#include "zoq/engine/reflect/json.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zoq::testing {
namespace {

using ::testing::HasSubstr;

TEST(ContentLimits, AFileLargerThanTheLimitIsRefusedBeforeItIsRead) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("zoq_limits_" + std::to_string(::getpid()) + ".json");
  { std::ofstream(file) << "[]"; }
  // A sparse file: the size is past the limit without the disk or the test paying for it.
  std::filesystem::resize_file(file, kMaxContentFileBytes + 1);
  try {
    (void)JsonDocument::load(file, "scenes/Huge.json");
    ADD_FAILURE() << "accepted";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), "scenes/Huge.json");
    EXPECT_THAT(e.message(), HasSubstr("256 MB"));
  }
  std::filesystem::resize_file(file, 2); // just under any limit: read as usual
  EXPECT_NO_THROW((void)JsonDocument::load(file, "scenes/Small.json"));
  std::filesystem::remove(file);
}

} // namespace
} // namespace zoq::testing
