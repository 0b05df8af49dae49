// Fixture packs for the lesson tests: a private program folder, packs written in Windows-1256 with
// a chosen line end, and the command line that names them.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "shell/modMain.h"

namespace pack_test {

// UTF-8 text as Windows-1256 bytes (the test texts hold only characters of that code page).
inline std::string ToWindows1256(const std::string& utf8) {
  iconv_t cd = iconv_open("WINDOWS-1256", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr): iconv's failure value
  std::string out(utf8.size() * 2 + 1, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* o = out.data();
  std::size_t oLeft = out.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
  EXPECT_NE(r, static_cast<std::size_t>(-1)) << "not representable in Windows-1256";
  iconv_close(cd);
  out.resize(out.size() - oLeft);
  return out;
}

// Joins lines with the given line end (also after the last line unless told otherwise).
inline std::string Join(const std::vector<std::string>& lines, const std::string& eol, bool finalEol = true) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    s += lines[i];
    if (i + 1 < lines.size() || finalEol) s += eol;
  }
  return s;
}

inline void SetCommandLineText(const std::string& text) {
  // The shell joins the arguments with single spaces; one argument holds the whole text here.
  std::string program = "Korvel";
  std::string arg = text;
  char* argv[] = {program.data(), arg.data(), nullptr};
  SetCommandLine(text.empty() ? 1 : 2, argv);
}

class ProgramFolderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-lessons-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    SetProgramFolder(folder);
    SetCommandLineText("");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(folder, ec);
  }
  void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
  }
  // Writes the pack beside the program (the default "\lemsa.nls").
  void WritePack(const std::vector<std::string>& utf8Lines, const std::string& eol = "\r\n") {
    WriteBytes(folder / "lemsa.nls", ToWindows1256(Join(utf8Lines, eol)));
  }
  std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  std::filesystem::path folder;
};

// The smallest pack that the loader accepts.
inline std::vector<std::string> MinimalPack() {
  return {"#start",      "أهلا",          "#",     "#success", "أحسنت", "#",
          "#lesson One", "#addt 0,0,0,0", "#text", "Climb.",   "#"};
}

}  // namespace pack_test
