// Writing the data twice gives the same bytes.
#include <gtest/gtest.h>

#include "generated.h"
#include "mkdata.h"

namespace {

TEST(Regeneration, GivesIdenticalBytes) {
  const std::filesystem::path again = content_test::MakeTempDir("again");
  mkdata::WriteMeshes(again);
  mkdata::WriteSounds(again);
  mkdata::WriteMissionPack(again, std::filesystem::path(KORVEL_SOURCE_DIR) / "content");
  const std::filesystem::path& first = content_test::GeneratedDir();
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(first)) {
    if (!entry.is_regular_file()) continue;
    const std::filesystem::path rel = std::filesystem::relative(entry.path(), first);
    ASSERT_TRUE(std::filesystem::exists(again / rel)) << rel;
    EXPECT_TRUE(content_test::ReadBytes(entry.path()) == content_test::ReadBytes(again / rel))
        << rel << " differs";
    ++files;
  }
  EXPECT_EQ(files, 8 + 10 + 1);  // the meshes, the sounds with the chime, the pack
}

}  // namespace
