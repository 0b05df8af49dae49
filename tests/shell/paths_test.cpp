// Program-folder paths written the Windows way.
#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class ProgramPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("korvel-paths-" + std::to_string(::getpid()));
    fs::create_directories(root / "data" / "Sound");
    fs::create_directories(root / "ShaderCompiler" / "Out");
    std::ofstream(root / "data" / "Sound" / "Turb.wav") << "x";
    std::ofstream(root / "data" / "land.lemsa") << "x";
    saved = ProgramFolder();
    SetProgramFolder(root);
  }
  void TearDown() override {
    SetProgramFolder(saved);
    fs::remove_all(root);
  }
  fs::path root, saved;
};

TEST_F(ProgramPaths, ExactSpellingIsUsedAsIs) {
  EXPECT_EQ(ProgramPath("\\data\\land.lemsa"), root / "data" / "land.lemsa");
  EXPECT_EQ(ProgramPath("\\ShaderCompiler\\Out\\Land.vsh.shader"),
            root / "ShaderCompiler" / "Out" / "Land.vsh.shader");
}

TEST_F(ProgramPaths, OtherCaseFindsTheFileOnDisk) {
  EXPECT_EQ(ProgramPath("\\Data\\Sound\\Turb.wav"), root / "data" / "Sound" / "Turb.wav");
  EXPECT_EQ(ProgramPath("\\DATA\\sound\\TURB.WAV"), root / "data" / "Sound" / "Turb.wav");
}

TEST_F(ProgramPaths, MissingFileKeepsTheSpellingAskedFor) {
  EXPECT_EQ(ProgramPath("\\data\\snow.lemsa"), root / "data" / "snow.lemsa");
  EXPECT_EQ(ProgramPath("\\ps.cfg"), root / "ps.cfg");
}

TEST_F(ProgramPaths, ForwardSlashesAndDoubledSeparatorsAreAccepted) {
  EXPECT_EQ(ProgramPath("/data//Sound/turb.wav"), root / "data" / "Sound" / "Turb.wav");
}

TEST(Utf16, ConvertsBmpAndSurrogatePairs) {
  EXPECT_EQ(ToUtf16("a/\xd8\xaa"), (std::u16string{u'a', u'/', u'\u062A'}));
  EXPECT_EQ(ToUtf16("\xf0\x9f\x98\x80"), (std::u16string{char16_t(0xD83D), char16_t(0xDE00)}));
  EXPECT_EQ(ToUtf16("\xff"), std::u16string{char16_t(0xFFFD)});
  EXPECT_EQ(ToUtf16("\xd8"), std::u16string{char16_t(0xFFFD)});
}

}  // namespace
