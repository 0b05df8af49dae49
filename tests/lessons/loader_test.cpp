// The mission pack loader and the progress file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/special_files.h"
#include "base/user_files.h"
#include "flight/flight_support.h"
#include "lessons/modLessons.h"
#include "lessons/pack_support.h"

namespace {

using namespace pack_test;

constexpr float Ground = 1.5f;

class Loader : public ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    flight_test::FlatGround(Ground);
  }
  // Loads a pack made of the minimal one with extra lines in lesson One.
  bool LoadWith(const std::vector<std::string>& lessonLines, const std::string& eol = "\r\n") {
    std::vector<std::string> lines = MinimalPack();
    lines.insert(lines.end(), lessonLines.begin(), lessonLines.end());
    WritePack(lines, eol);
    return LoadMissionPack();
  }
  const Lesson& First() { return Lessons.at(0); }
};

struct NumberCase {
  const char* text;
  double value;
};

TEST(LeadingNumber, ReadsTheNumberAtTheStartWhateverTheLocale) {
  const NumberCase cases[] = {
      {"12", 12},       {"  -3", -3},   {"1 2 . 5", 12.5},  {"2.5,7", 2.5}, {"1e2", 100},
      {"1.5E-1", 0.15}, {"- 4", -4},    {"+7x", 7},         {"abc", 0},     {"", 0},
      {".5", 0.5},      {"5.", 5},      {"1e", 1},          {"1e+", 1},     {"--1", 0},
      {"1.2.3", 1.2},   {"3 e 2", 300}, {"-0.25 ,", -0.25}, {"\t9", 9},     {"1e400", HUGE_VAL},
  };
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  const std::string restore = saved ? saved : "C";
  for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8", "ar_SA.UTF-8"}) {
    if (!std::setlocale(LC_NUMERIC, locale)) continue;  // not installed here
    for (const NumberCase& c : cases)
      EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << "\" in " << locale;
  }
  std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST_F(Loader, ReadsTheMinimalPack) {
  WritePack(MinimalPack());
  ASSERT_TRUE(LoadMissionPack());
  EXPECT_TRUE(MissionPackLoaded());
  EXPECT_EQ(LessonCount, 1);
  EXPECT_EQ(First().title, "One");
  EXPECT_EQ(First().checkpointCount, 1);
  ASSERT_EQ(StartText.size(), 1u);
  EXPECT_EQ(StartText[0], "أهلا");
  ASSERT_EQ(SuccessText.size(), 1u);
  EXPECT_EQ(SuccessText[0], "أحسنت");
  EXPECT_EQ(LessonIndex, 0);
}

struct CheckpointCase {
  const char* line;
  std::int32_t kind;
  float x, y, z;  // y: height above the ground
};

TEST_F(Loader, CheckpointLinesWalkTheirCommas) {
  const CheckpointCase cases[] = {
      {"#addt 3,-1920,0,1040", 3, -1920, 0, 1040},
      {"#addt 1", 1, 1, 1, 1},  // no comma: every field reads the same text again
      {"#addt 2.5,0,0,0", 2, 0, 0, 0},
      {"#addt 3.5,0,0,0", 4, 0, 0, 0},
      {"#addt -2.5,0,0,0", -2, 0, 0, 0},
      {"#ADDT 1, 380, 15, 1200", 1, 380, 15, 1200},
      {"#addt 1,2", 1, 2, 2, 2},
      {"#addt 0,1 0,2.5e1,-3", 0, 10, 25, -3},
      {"#addt x,y", 0, 0, 0, 0},
  };
  for (const CheckpointCase& c : cases) {
    ASSERT_TRUE(LoadWith({c.line})) << c.line;
    ASSERT_EQ(First().checkpointCount, 2) << c.line;
    ASSERT_EQ(First().kinds.size(), 2u);
    EXPECT_EQ(First().kinds[1], c.kind) << c.line;
    const D3DXVECTOR3 p = First().positions[1];
    EXPECT_EQ(p.x, c.x) << c.line;
    EXPECT_EQ(p.y, Ground + c.y) << c.line;  // placed over the terrain
    EXPECT_EQ(p.z, c.z) << c.line;
  }
}

TEST_F(Loader, DirectiveDetails) {
  WritePack({"#start", "s", "#", "#success", "w", "#", "#LESSON Take-off", "#addt 0,0,0,0", "   #text", "A",
             "#", "x #text", "B", "#Postfix1   Foot  er  ", "#unknown directive", "#postfix2"});
  ASSERT_TRUE(LoadMissionPack());
  ASSERT_EQ(LessonCount, 1);
  EXPECT_EQ(First().title, "Take-off");
  ASSERT_EQ(First().text.size(), 1u);  // "x #text" is no directive, and "B" is outside any block
  EXPECT_EQ(First().text[0], "A");
  EXPECT_EQ(LessonFooter, "Foot  er");
  EXPECT_EQ(SuccessFooter, "");
}

TEST_F(Loader, TextBlocksExpandWholeLineMacrosOnly) {
  WritePack({"#start",    "  tamrix9  ",
             "tamrix9 x", "Tamrix9",
             "",          "#not a directive here",
             "tamrix4",   "#",
             "#success",  "tamrix1",
             "tamrix10",  "#",
             "#lesson L", "#addt 0,0,0,0",
             "#text",     "tamrix2",
             "tamrix3",   "tamrix5",
             "tamrix6",   "tamrix7",
             "tamrix8"});  // the last block ends at the end of the file
  ASSERT_TRUE(LoadMissionPack());
  const std::vector<std::string> start = {
      " <Home> <End>للاستقرار الطائرة ", "tamrix9 x", "Tamrix9", "", "#not a directive here",
      "https://www.quennar.example"};
  EXPECT_EQ(StartText, start);
  const std::vector<std::string> success = {" <Esc>للخروج اضغط", "قل بسم الله واستعد "};
  EXPECT_EQ(SuccessText, success);
  const std::vector<std::string> text = {
      " <Enter>للاستمرار اضغط",        " <F1>للمساعدة اضغط",
      "بالبداية اضغط 1 للتشغيل",       "واذا احتمت الطيارة اضغط 2 للانطلاق ",
      "واضغط 3 لتشغيل المحرك النفاث ", "بعد ماترتفع عن الارض اضغط السهم التحتي  للارتفاع"};
  EXPECT_EQ(First().text, text);
}

TEST_F(Loader, ALaterBlockReplacesTheEarlierOne) {
  ASSERT_TRUE(LoadWith({"#text", "second", "#", "#start", "again", "#", "#postfix1 a", "#postfix1 b"}));
  EXPECT_EQ(First().text, std::vector<std::string>{"second"});
  EXPECT_EQ(StartText, std::vector<std::string>{"again"});
  EXPECT_EQ(LessonFooter, "b");
}

class LineEnds : public Loader, public ::testing::WithParamInterface<const char*> {};

TEST_P(LineEnds, EveryLineEndGivesTheSamePackWithArabicIntact) {
  const std::vector<std::string> lines = {"#start",
                                          "مرحبا بكم",
                                          "",
                                          "#",
                                          "#success",
                                          "تم",
                                          "#",
                                          "#lesson الإقلاع",
                                          "#addt 1, 380, 15, 1200",
                                          "#text",
                                          "  اضغط 1  ",
                                          "#",
                                          "#postfix1 تذييل"};
  WritePack(lines, GetParam());
  ASSERT_TRUE(LoadMissionPack());
  ASSERT_EQ(LessonCount, 1);
  EXPECT_EQ(First().title, "الإقلاع");
  EXPECT_EQ(First().text, std::vector<std::string>{"اضغط 1"});
  EXPECT_EQ(StartText, (std::vector<std::string>{"مرحبا بكم", ""}));
  EXPECT_EQ(LessonFooter, "تذييل");
  EXPECT_EQ(First().positions[0].x, 380.0f);
}

INSTANTIATE_TEST_SUITE_P(CrCrlfLf, LineEnds, ::testing::Values("\r", "\r\n", "\n"));

TEST_F(Loader, ALastLineWithoutLineEndIsRead) {
  WriteBytes(folder / "lemsa.nls", ToWindows1256(Join(MinimalPack(), "\r", false) + "\r#postfix2 end"));
  ASSERT_TRUE(LoadMissionPack());
  EXPECT_EQ(SuccessFooter, "end");
}

// before + '"' + path + after
std::string Quoted(const char* before, const std::filesystem::path& p, const char* after) {
  std::string s(before);
  s.push_back('"');
  s.append(p.string());
  s.append(after);
  return s;
}

struct CommandLineCase {
  const char* name;
  std::string (*line)(const std::filesystem::path& pack);
};

TEST_F(Loader, TheCommandLineNamesThePackWithOrWithoutQuotes) {
  std::filesystem::create_directory(folder / "Packs dir");
  const std::filesystem::path pack = folder / "Packs dir" / "a.nls";
  std::vector<std::string> lines = MinimalPack();
  lines.push_back("#postfix1 from a");
  WriteBytes(pack, ToWindows1256(Join(lines, "\r\n")));
  const CommandLineCase cases[] = {
      {"quoted", [](const std::filesystem::path& p) { return Quoted("", p, "\""); }},
      {"unquoted", [](const std::filesystem::path& p) { return p.string(); }},
      {"surrounded by spaces", [](const std::filesystem::path& p) { return Quoted("   ", p, "\"  "); }},
      {"last character dropped whatever it is",
       [](const std::filesystem::path& p) { return Quoted("", p, "x"); }},
  };
  for (const CommandLineCase& c : cases) {
    SetCommandLineText(c.line(pack));
    ASSERT_TRUE(LoadMissionPack()) << c.name;
    EXPECT_EQ(LessonFooter, "from a") << c.name;
  }
  // Empty: the pack beside the program.
  WritePack(MinimalPack());
  SetCommandLineText("   ");
  ASSERT_TRUE(LoadMissionPack());
  EXPECT_EQ(LessonFooter, "");
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> lines;
  const char* commandLine;  // nullptr: the default pack
  const char* message;      // part of the line on standard error
};

TEST_F(Loader, BrokenPacksAreRefusedWithOneLineNamingTheFault) {
  const std::vector<std::string> head = {"#start", "s", "#", "#success", "w", "#"};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> l = head;
    l.insert(l.end(), tail.begin(), tail.end());
    return l;
  };
  const ErrorCase cases[] = {
      {"missing pack", {}, "/nonexistent/pack.nls", "/nonexistent/pack.nls"},
      {"quoted command line of one character", MinimalPack(), "\"", "no file name"},
      {"#addt before any #lesson", with({"#addt 0,0,0,0", "#lesson A", "#addt 0,0,0,0", "#text", "t", "#"}),
       nullptr, "#addt before the first #lesson"},
      {"#text before any #lesson", with({"#text", "t", "#", "#lesson A", "#addt 0,0,0,0"}), nullptr,
       "#text before the first #lesson"},
      {"no lesson", head, nullptr, "no #lesson"},
      {"lesson without checkpoint", with({"#lesson Lonely", "#text", "t", "#"}), nullptr,
       "\"Lonely\" has no checkpoint"},
      {"lesson without text", with({"#lesson Mute", "#addt 0,0,0,0"}), nullptr, "\"Mute\" has no #text"},
      {"empty #start",
       {"#start", "#", "#success", "w", "#", "#lesson A", "#addt 0", "#text", "#"},
       nullptr,
       "#start"},
      {"no #success", {"#start", "s", "#", "#lesson A", "#addt 0", "#text", "#"}, nullptr, "#success"},
      {"number out of range", with({"#lesson A", "#addt 1e300,0,0,0", "#text", "#"}), nullptr,
       "out of range"},
  };
  for (const ErrorCase& c : cases) {
    std::filesystem::remove(folder / "lemsa.nls");
    std::filesystem::remove(folder / "ps.cfg");
    if (!c.lines.empty()) WritePack(c.lines);
    SetCommandLineText(c.commandLine ? c.commandLine : "");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadMissionPack()) << c.name;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
    EXPECT_FALSE(MissionPackLoaded()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder / "ps.cfg")) << c.name << ": nothing is written";
  }
}

TEST_F(Loader, AProgressFileThatCannotBeOpenedFailsTheLoad) {
  WritePack(MinimalPack());
  // A directory in its place cannot be opened for writing, not even by root.
  std::filesystem::create_directory(folder / "ps.cfg");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadMissionPack());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("ps.cfg"), std::string::npos);
  EXPECT_FALSE(MissionPackLoaded());
}

// Only a file is read as the pack: a folder, a pipe or a device named on the command line is
// refused at once, naming it and what it is; a link to a pack is that pack.
TEST_F(Loader, APackThatIsNotAFileIsRefusedSayingWhatItIs) {
  const std::string pack = ToWindows1256(Join(MinimalPack(), "\r\n"));
  for (const auto& row : special_files::kKinds) {
    const std::filesystem::path path = folder / "other.nls";
    ASSERT_TRUE(special_files::Make(row.kind, path, pack));
    std::filesystem::remove(folder / "ps.cfg");
    SetCommandLineText(path.string());
    bool loaded = false;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(special_files::ReturnsPromptly([&] { loaded = LoadMissionPack(); }, path)) << row.name;
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (row.says == nullptr) {
      EXPECT_TRUE(loaded) << row.name << ": " << err;
      EXPECT_EQ(LessonCount, 1) << row.name;
      continue;
    }
    EXPECT_FALSE(loaded) << row.name;
    EXPECT_EQ(err, "Mission pack " + path.string() + ": " + row.says + "\n") << row.name;
    EXPECT_EQ(MissionPackRefusal(), "Mission pack " + path.string() + ": " + row.says) << row.name;
    EXPECT_FALSE(std::filesystem::exists(folder / "ps.cfg")) << row.name << ": nothing is written";
  }
}

// The progress file the same way, at load (where it used to be opened for writing, made when
// missing) and when the lesson reached is saved: what is not a file fails the load naming it, and
// is never replaced; a link to a progress file is that file.
TEST_F(Loader, AProgressFileThatIsNotAFileIsRefusedAndKept) {
  std::vector<std::string> lines = {"#start", "s", "#", "#success", "w", "#"};
  for (int i = 0; i < 3; ++i)
    for (const char* l : {"#lesson L", "#addt 0,0,0,0", "#text", "t", "#"}) lines.push_back(l);
  WritePack(lines);
  const std::filesystem::path progress = folder / "ps.cfg";
  for (const auto& row : special_files::kKinds) {
    ASSERT_TRUE(special_files::Make(row.kind, progress, std::string("\x02\0\0\0tail", 8)));
    const std::filesystem::file_type before = std::filesystem::symlink_status(progress).type();
    bool loaded = false;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(special_files::ReturnsPromptly([&] { loaded = LoadMissionPack(); }, progress)) << row.name;
    std::string err = ::testing::internal::GetCapturedStderr();
    if (row.says == nullptr) {
      EXPECT_TRUE(loaded) << row.name << ": " << err;
      EXPECT_EQ(LessonIndex, 2) << row.name;
      LessonIndex = 3;  // the course flown to its end (progress only moves forward)
      SaveProgress();
      EXPECT_EQ(ReadBytes(progress), std::string("\x03\0\0\0tail", 8)) << row.name;
      continue;
    }
    EXPECT_FALSE(loaded) << row.name;
    EXPECT_EQ(err, "Progress file " + progress.string() + ": " + row.says + "\n") << row.name;
    EXPECT_EQ(MissionPackRefusal(), "Progress file " + progress.string() + ": " + row.says) << row.name;
    // Put in the file's place after a load: the save says so and leaves it.
    WriteBytes(progress.string() + ".ok", std::string("\x02\0\0\0", 4));
    std::filesystem::remove_all(progress);
    std::filesystem::rename(progress.string() + ".ok", progress);
    ASSERT_TRUE(LoadMissionPack()) << row.name;
    ASSERT_TRUE(special_files::Make(row.kind, progress));
    LessonIndex = 1;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(special_files::ReturnsPromptly([] { SaveProgress(); }, progress)) << row.name;
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Progress file " + progress.string() + ": cannot be written (" + row.says +
                       "); the lesson reached is not kept\n")
        << row.name;
    EXPECT_EQ(std::filesystem::symlink_status(progress).type(), before) << row.name << ": replaced";
  }
}

// An installed program folder (marked, or one the player cannot write) is never written: the
// progress is read from and kept in the player's state folder.
TEST_F(Loader, AnInstalledFolderKeepsTheProgressInTheStateFolder) {
  const std::filesystem::path state = folder.string() + "-state";
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  std::vector<std::string> lines = {"#start", "s", "#", "#success", "w", "#"};
  for (int i = 0; i < 3; ++i)
    for (const char* l : {"#lesson L", "#addt 0,0,0,0", "#text", "t", "#"}) lines.push_back(l);
  WritePack(lines);
  for (const bool readOnly : {false, true}) {
    if (readOnly && geteuid() == 0) continue;  // permissions do not stop root; the marker does
    std::filesystem::remove_all(state);
    std::filesystem::remove(folder / "installed");
    if (readOnly)
      std::filesystem::permissions(folder,
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    else
      WriteBytes(folder / "installed", "installed");
    std::filesystem::create_directories(state / "korvel");
    WriteBytes(state / "korvel" / "ps.cfg", std::string("\x01\0\0\0", 4));
    ASSERT_TRUE(LoadMissionPack()) << readOnly;
    EXPECT_EQ(LessonIndex, 1) << readOnly;
    LessonIndex = 2;
    SaveProgress();
    EXPECT_EQ(ReadBytes(state / "korvel" / "ps.cfg"), std::string("\x02\0\0\0", 4)) << readOnly;
    EXPECT_FALSE(std::filesystem::exists(folder / "ps.cfg")) << readOnly;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  }
  if (old)
    setenv("XDG_STATE_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_STATE_HOME");
  std::filesystem::remove_all(state);
}

struct ProgressCase {
  const char* name;
  std::string bytes;  // nullopt-like: "missing" when name says so
  bool missing;
  std::int32_t expected;
};

TEST_F(Loader, TheProgressFileHoldsTheLessonReached) {
  std::vector<std::string> lines = {"#start", "s", "#", "#success", "w", "#"};
  for (int i = 0; i < 5; ++i) {
    for (const char* l : {"#lesson L", "#addt 0,0,0,0", "#text", "t", "#"}) lines.push_back(l);
  }
  WritePack(lines);
  const ProgressCase cases[] = {
      {"missing: created empty", "", true, 0},
      {"empty", "", false, 0},
      {"3 of 5", std::string("\x03\0\0\0", 4), false, 3},
      {"7 of 5: out of range", std::string("\x07\0\0\0", 4), false, 0},
      {"5 of 5 (the success panel) starts over", std::string("\x05\0\0\0", 4), false, 0},
      {"negative", std::string("\xff\xff\xff\xff", 4), false, 0},
      {"little-endian beyond one byte: 0x0100 is out of range", std::string("\0\x01\0\0", 4), false, 0},
      {"three bytes hold no index", std::string("\x02\0\0", 3), false, 0},
      {"one byte", std::string("\x04", 1), false, 0},
      {"longer file: only the first four count", std::string("\x04\0\0\0\x09\x09", 6), false, 4},
  };
  for (const ProgressCase& c : cases) {
    std::filesystem::remove(folder / "ps.cfg");
    if (!c.missing) WriteBytes(folder / "ps.cfg", c.bytes);
    ASSERT_TRUE(LoadMissionPack()) << c.name;
    EXPECT_EQ(LessonCount, 5);
    EXPECT_EQ(LessonIndex, c.expected) << c.name;
    ASSERT_TRUE(std::filesystem::exists(folder / "ps.cfg")) << c.name;
    EXPECT_EQ(ReadBytes(folder / "ps.cfg"), c.bytes) << c.name << ": reading changes nothing";
  }
}

TEST_F(Loader, SaveProgressWritesFourBytesAndLeavesTheRest) {
  WritePack(MinimalPack());
  WriteBytes(folder / "ps.cfg", std::string("\x00\x00\x00\x00\xAA\xBB\xCC", 7));
  ASSERT_TRUE(LoadMissionPack());
  LessonIndex = 0x01020304;
  SaveProgress();
  EXPECT_EQ(ReadBytes(folder / "ps.cfg"), std::string("\x04\x03\x02\x01\xAA\xBB\xCC", 7));
  // The success panel's index (LessonCount) is written unchanged.
  std::filesystem::remove(folder / "ps.cfg");
  LessonIndex = 1;
  SaveProgress();
  EXPECT_EQ(ReadBytes(folder / "ps.cfg"), std::string("\x01\0\0\0", 4));
}

TEST_F(Loader, AProgressFileThatCannotBeWrittenSaysSoOnce) {
  std::filesystem::create_directory(folder / "ps.cfg");
  ::testing::internal::CaptureStderr();
  SaveProgress();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ps.cfg"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A disk that fills up half-way through the write: the old file stays whole, the failure is said
// once however often the lesson is saved, and the next write that can succeed does.
TEST_F(Loader, AWriteThatFailsHalfWayKeepsTheOldFileAndSaysSoOnce) {
  WritePack(MinimalPack());
  const std::string old("\x02\x00\x00\x00\xAA\xBB", 6);
  WriteBytes(folder / "ps.cfg", old);
  ASSERT_TRUE(LoadMissionPack());
  SetAtomicWriteFaultForTests(2);
  ::testing::internal::CaptureStderr();
  LessonIndex = 3;
  SaveProgress();
  LessonIndex = 4;
  SaveProgressIfChanged();
  SaveProgress();
  const std::string err = ::testing::internal::GetCapturedStderr();
  SetAtomicWriteFaultForTests(-1);
  EXPECT_EQ(ReadBytes(folder / "ps.cfg"), old);
  EXPECT_NE(err.find("ps.cfg"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  std::size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find("ps.cfg.") != std::string::npos) ++leftovers;
  EXPECT_EQ(leftovers, 0u) << "the temporary file was left behind";
  SaveProgress();
  EXPECT_EQ(ReadBytes(folder / "ps.cfg"), std::string("\x04\x00\x00\x00\xAA\xBB", 6));
}

// The lesson reached is written when it changes, and only then.
TEST_F(Loader, AChangedLessonIsWrittenAtOnce) {
  WritePack(MinimalPack());
  WriteBytes(folder / "ps.cfg", std::string("\x01\x00\x00\x00", 4));
  ASSERT_TRUE(LoadMissionPack());
  std::filesystem::remove(folder / "ps.cfg");
  SaveProgressIfChanged();
  EXPECT_FALSE(std::filesystem::exists(folder / "ps.cfg")) << "written with nothing changed";
  LessonIndex = 2;
  SaveProgressIfChanged();
  EXPECT_EQ(ReadBytes(folder / "ps.cfg"), std::string("\x02\x00\x00\x00", 4));
}

TEST(Windows1256, ArabicLettersBecomeUtf8) {
  EXPECT_EQ(Utf8FromWindows1256("\xC7\xE1\xD8\xED\xD1\xC7\xE4"), "الطيران");
  EXPECT_EQ(Utf8FromWindows1256("abc #"), "abc #");
}

}  // namespace
