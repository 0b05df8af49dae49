// Any bytes as the mission pack beside the program, read the way start-up reads it. A refused pack
// is fine; an accepted one must hold what the lesson flow relies on, every text must be UTF-8 for
// the panel's text layout, every aim must be one the coach and the debrief can read, and the
// progress file must keep its bytes whatever the pack holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/frame_state.h"
#include "base/paths.h"
#include "fuzz_support.h"
#include "lessons/aims.h"
#include "lessons/modLessons.h"

namespace {

const std::string kProgress("\x02\x00\x00\x00tail", 8);

void CheckText(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) FUZZ_CHECK(fuzz::IsUtf8(line));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetProgramFolder(fuzz::TempFolder());
  char program[] = "Korvel";
  char* argv[] = {program, nullptr};
  SetCommandLine(1, argv);  // no argument: the pack beside the program
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& folder = fuzz::TempFolder();
  fuzz::WriteFile(folder / "lemsa.nls", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::WriteFile(folder / "ps.cfg", kProgress);

  const bool loaded = LoadMissionPack();
  FUZZ_CHECK(loaded == MissionPackLoaded());
  FUZZ_CHECK(fuzz::ReadFile(folder / "ps.cfg") == kProgress);  // reading never writes it
  if (!loaded) return 0;

  FUZZ_CHECK(LessonCount >= 1 && static_cast<std::size_t>(LessonCount) == Lessons.size());
  // A step on the home runway's final, where every kind of aim reads something.
  aims::Situation situation;
  situation.position = {520.0f, 8.0f, 999.5f};
  situation.velocity = {-0.04f, -0.002f, 0.0f};
  situation.heightAboveGround = situation.wheelClearance = 5.0f;
  situation.flap = -0.3f;
  FUZZ_CHECK(LessonIndex == (LessonCount > 2 ? 2 : 0));
  FUZZ_CHECK(!StartText.empty() && !SuccessText.empty());
  CheckText(StartText);
  CheckText(SuccessText);
  FUZZ_CHECK(fuzz::IsUtf8(LessonFooter) && fuzz::IsUtf8(SuccessFooter));
  for (const Lesson& lesson : Lessons) {
    FUZZ_CHECK(lesson.checkpointCount >= 1 && lesson.hasText);
    FUZZ_CHECK(lesson.kinds.size() == static_cast<std::size_t>(lesson.checkpointCount));
    FUZZ_CHECK(lesson.positions.size() == static_cast<std::size_t>(lesson.checkpointCount));
    FUZZ_CHECK(fuzz::IsUtf8(lesson.title));
    CheckText(lesson.text);
    // Numbers beyond the float range are refused, so every position is finite (the ground is flat
    // at 0 here).
    for (const D3DXVECTOR3& p : lesson.positions)
      FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // An accepted aim holds a leg that runs forward, a finite band that is not upside down, and
    // prompts the panel can lay out; reading it and grading it stay finite.
    for (const aims::Aim& aim : lesson.aims) {
      FUZZ_CHECK(aim.kind < aims::Kind::Count);
      FUZZ_CHECK(aim.from >= 0 && (aim.to < 0 || aim.to > aim.from));
      FUZZ_CHECK(std::isfinite(aim.low) && std::isfinite(aim.high) && aim.low <= aim.high);
      FUZZ_CHECK(std::isfinite(aim.reference));
      FUZZ_CHECK(fuzz::IsUtf8(aim.promptLow) && fuzz::IsUtf8(aim.promptHigh) && fuzz::IsUtf8(aim.praise));
      FUZZ_CHECK(fuzz::IsUtf8(aims::PromptBelow(aim)) && !aims::PromptBelow(aim).empty());
      const aims::Reading r = aims::Read(aim, situation);
      FUZZ_CHECK(std::isfinite(r.value) && std::isfinite(r.deviation));
    }
    aims::Tracker tracker;
    tracker.Begin(&lesson.aims);
    for (std::int32_t passed = 0; passed <= lesson.checkpointCount; ++passed)
      tracker.Step(situation, passed, passed + 1);
    tracker.Finish(lesson.checkpointCount, true);
    const std::int32_t score = aims::LessonScore(tracker, true, 50, 1, lesson.checkpointCount, false);
    FUZZ_CHECK(score >= 0 && score <= 100);
  }
  // The accessors the flight uses stay inside the lessons whatever the indices.
  for (std::int32_t lesson = -1; lesson <= LessonCount; ++lesson) {
    LessonIndex = lesson;
    for (std::int32_t c = -1; c <= 2; ++c) {
      CheckpointIndex = c;
      (void)GetCheckpointKind();
      D3DXVECTOR3 p;
      (void)GetCheckpoint(&p);
    }
  }
  CheckpointIndex = 0;
  return 0;
}
