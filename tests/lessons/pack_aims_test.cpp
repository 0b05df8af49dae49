// The aims in the mission pack: read with their prompts, a line that is not an aim named and left
// out, and the lessons themselves exactly as the same pack without aims gives them; and the
// briefings paged through the lessons reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "base/modCtrl.h"
#include "flight/flight_support.h"
#include "lessons/aims.h"
#include "lessons/modLessons.h"
#include "lessons/pack_support.h"

namespace {

using namespace pack_test;

class PackAims : public ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    flight_test::FlatGround(1.5f);
  }
};

// What a lesson holds apart from its aims.
struct LessonView {
  std::string title;
  std::vector<std::string> text;
  std::vector<std::int32_t> kinds;
  std::vector<float> coordinates;
  bool operator==(const LessonView&) const = default;
};
std::vector<LessonView> View() {
  std::vector<LessonView> v;
  for (const Lesson& l : Lessons) {
    LessonView w{l.title, l.text, l.kinds, {}};
    for (const D3DXVECTOR3& p : l.positions) w.coordinates.insert(w.coordinates.end(), {p.x, p.y, p.z});
    v.push_back(w);
  }
  return v;
}

const std::vector<std::string> kWithoutAims = {"#start",
                                               "أهلا",
                                               "#",
                                               "#success",
                                               "أحسنت",
                                               "#",
                                               "#postfix1 f1",
                                               "#postfix2 f2",
                                               "#lesson الأول",
                                               "#addt 0,0,0,0",
                                               "#addt 1,10,5,20",
                                               "#text",
                                               "سطر",
                                               "#aimlow ليس توجيهاً هنا",
                                               "#",
                                               "#lesson الثاني",
                                               "#addt 2,30,0,40",
                                               "#text",
                                               "سطر آخر",
                                               "#"};

std::vector<std::string> WithAims() {
  std::vector<std::string> lines = kWithoutAims;
  // After the first lesson's checkpoints, and between the second lesson's lines.
  const auto first = std::find(lines.begin(), lines.end(), "#addt 1,10,5,20") + 1;
  lines.insert(first, {"#aim height 1-2 70 140", "#aimlow أنت منخفض — ارفع المقدمة قليلاً",
                       "#AIMHIGH أنت مرتفع", "#aimpraise أحسنت", "#aim bank all 30"});
  const auto second = std::find(lines.begin(), lines.end(), "#addt 2,30,0,40");
  lines.insert(second, {"#aim glide 0-1 1 42", "#aim stop 0-1", "#aimlow توقف على المدرج"});
  return lines;
}

TEST_F(PackAims, AimsAndTheirPromptsAreReadAndTheLessonsStayAsWithout) {
  WritePack(kWithoutAims);
  ASSERT_TRUE(LoadMissionPack());
  const std::vector<LessonView> without = View();
  for (const Lesson& l : Lessons) EXPECT_TRUE(l.aims.empty());
  WritePack(WithAims());
  ASSERT_TRUE(LoadMissionPack());
  EXPECT_EQ(View(), without) << "the aims changed the lessons";
  ASSERT_EQ(Lessons.size(), 2u);
  const std::vector<aims::Aim>& a = Lessons[0].aims;
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].kind, aims::Kind::Height);
  EXPECT_EQ(a[0].from, 1);
  EXPECT_EQ(a[0].to, 2);
  EXPECT_EQ(a[0].promptLow, "أنت منخفض — ارفع المقدمة قليلاً");
  EXPECT_EQ(a[0].promptHigh, "أنت مرتفع");
  EXPECT_EQ(a[0].praise, "أحسنت");
  EXPECT_EQ(a[1].kind, aims::Kind::Bank);
  EXPECT_TRUE(a[1].promptLow.empty()) << "a prompt went to the next aim";
  EXPECT_EQ(aims::PromptAbove(a[1]), aims::DefaultPrompt(aims::Kind::Bank, true));
  const std::vector<aims::Aim>& b = Lessons[1].aims;
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].kind, aims::Kind::Glide);
  EXPECT_DOUBLE_EQ(b[0].reference, 42.0);
  EXPECT_EQ(b[1].kind, aims::Kind::Stopped);
  EXPECT_EQ(b[1].promptLow, "توقف على المدرج");
}

// A line that is not an aim, or a prompt with no aim before it, is named on standard error with
// its line and left out; the pack loads as it would without it.
TEST_F(PackAims, ALineThatIsNotAnAimIsNamedAndLeftOut) {
  struct Case {
    const char* line;
    const char* said;
  } cases[] = {
      {"#aim wind all 3", "unknown kind"},
      {"#aim height 70 140", "needs its leg"},
      {"#aim height 1-2 140 70", "least value above its greatest"},
      {"#aim bank 1-2 x", "for a number"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = kWithoutAims;
    const auto at = std::find(lines.begin(), lines.end(), "#addt 1,10,5,20") + 1;
    const std::size_t lineNumber = static_cast<std::size_t>(at - lines.begin()) + 1;
    lines.insert(at, {c.line, "#aimlow بلا هدف"});
    WritePack(lines);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadMissionPack()) << c.line;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("line " + std::to_string(lineNumber) + ":"), std::string::npos) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    EXPECT_NE(err.find("lemsa.nls"), std::string::npos) << err;
    EXPECT_NE(err.find("without an #aim"), std::string::npos) << "the orphan prompt: " << err;
    EXPECT_TRUE(Lessons[0].aims.empty()) << c.line;
  }
  WritePack(std::vector<std::string>{"#aim bank all 30", "#aimlow x"});  // before any lesson: refused anyway
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadMissionPack());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("before the first #lesson"), std::string::npos) << err;
}

// On a briefing Left (or Down) shows the next lesson reached and Right (or Up) the one before;
// Enter flies the one shown; passing an earlier lesson again keeps the progress where it was.
TEST_F(PackAims, BriefingsPageThroughTheLessonsReachedAndProgressOnlyMovesForward) {
  std::vector<std::string> lines = {"#start", "s", "#", "#success", "w", "#"};
  for (int i = 0; i < 4; ++i)
    for (const std::string& l : {"#lesson L" + std::to_string(i), std::string("#addt 0,0,0,0"),
                                 std::string("#text"), std::string("t"), std::string("#")})
      lines.push_back(l);
  WritePack(lines);
  WriteBytes(folder / "ps.cfg", std::string("\x02\0\0\0", 4));
  ASSERT_TRUE(LoadMissionPack());
  CreateAP(cAP::Graphics::None);
  static std::vector<std::string> titles;
  titles.clear();
  SetPanelObserver([](const std::string& title, const std::vector<std::string>&, const std::string&) {
    titles.push_back(title);
  });
  ClearKeys();
  SetLessonMode(Briefing);
  struct Page {
    int key;
    std::int32_t shown;
  } pages[] = {{vk::Right, 1}, {vk::Up, 0}, {vk::Right, 0}, {vk::Left, 1}, {vk::Down, 2}, {vk::Left, 2}};
  for (const Page& p : pages) {
    KeyState[p.key] = -1;
    LessonStep();
    EXPECT_EQ(LessonIndex, p.shown);
    EXPECT_EQ(titles.back(), "L" + std::to_string(p.shown));
    EXPECT_EQ(KeyState[p.key], 0) << "the key was not taken";
  }
  EXPECT_EQ(ReadBytes(folder / "ps.cfg"), std::string("\x02\0\0\0", 4)) << "paging changed the progress";
  // Back to the first lesson, fly it and pass it: the briefing of the second, progress kept at 2.
  KeyState[vk::Right] = KeyState[vk::Up] = -1;
  LessonStep();
  EXPECT_EQ(LessonIndex, 1) << "two keys in one step turn one page";
  KeyState[vk::Right] = -1;
  LessonStep();
  ASSERT_EQ(LessonIndex, 0);
  KeyState[vk::Return] = -1;
  LessonStep();
  ASSERT_EQ(LessonMode, Flight);
  EXPECT_EQ(LessonIndex, 0) << "Enter flies the lesson shown";
  AP().position.y = 20.0f;
  LessonStep();
  EXPECT_EQ(LessonMode, Briefing);
  EXPECT_EQ(LessonIndex, 1);
  EXPECT_EQ(ProgressToKeep(), 2);
  EXPECT_EQ(ReadBytes(folder / "ps.cfg"), std::string("\x02\0\0\0", 4));
  SaveProgress();
  EXPECT_EQ(ReadBytes(folder / "ps.cfg"), std::string("\x02\0\0\0", 4));
  // Passing the lesson reached moves it on.
  LessonIndex = 2;
  SetLessonMode(Flight);
  AP().position.y = 20.0f;
  LessonStep();
  EXPECT_EQ(LessonIndex, 3);
  EXPECT_EQ(ReadBytes(folder / "ps.cfg"), std::string("\x03\0\0\0", 4));
  SetPanelObserver(nullptr);
}

}  // namespace
