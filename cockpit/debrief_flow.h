// The debrief in the lesson flow: the flight is recorded step by step from outside the aircraft;
// when a lesson is passed, a flight is left with Esc or Enter, or a crash puts the aircraft back, a
// debrief is composed, shown over the panel until Enter or Esc, and kept in the player's flights
// folder with the best landing score of each lesson. The flow underneath runs as it would without.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cockpit/debrief_panel.h"
#include "lessons/flight_log.h"

namespace debrief {

// The program turns the debriefs on at start-up; without that flights are recorded but nothing is
// shown or written (tests of the lesson flow run without them).
void EnableDebriefs(bool on);
bool DebriefsEnabled();

// The lesson flow's step watcher (SetLessonStepWatcher): before the step, Enter or Esc is taken
// for a debrief that is shown (it goes away and the key does nothing more); after it, the step is
// recorded and a flight that ended is debriefed.
void BeforeLessonStep();
void AfterLessonStep();

// The flight being recorded, and the one the last debrief showed.
const flightlog::FlightLog& CurrentFlight();
const flightlog::FlightLog& DebriefedFlight();

// The last debrief composed.
struct Picture {
  Size size{0, 0};
  std::vector<std::uint32_t> pixels;
  Texts texts;
  std::string pngPath, textPath;  // where it was kept (empty when it was not)
};
const Picture& LastPicture();
bool DebriefShown();

// The best landing score kept for a lesson title, -1 when none. Read from the flights folder once.
std::int32_t BestScore(const std::string& lessonTitle);
// The best lesson score (0..100: the aims and the landing, see aims::LessonScore) kept for a lesson
// title, -1 when none; kept in lesson-scores.txt beside best-scores.txt.
std::int32_t BestLessonScore(const std::string& lessonTitle);
// The strip under a briefing: the best lesson and landing scores kept (-1: none); empty for none.
std::string BestStripText(std::int32_t lessonBest, std::int32_t landingBest);
// Forgets what was read of the flights folder (tests change it between cases).
void ResetStorageForTests();

// Flights ended so far (a debrief composed or not): the flight recorder ends its recording in the
// same step.
std::uint64_t FlightsEnded();

// In a replay nothing is kept: no picture, no figures, no best score. The debrief of the replayed
// flight is composed at its end, marked as a replay, and shown by ShowReplayDebrief once the state
// from before the replay is back.
void SetReplaying(bool on);
// Everything the debrief flow holds (the flight being logged, the last one debriefed, the picture
// and whether it is shown), to put back exactly as it was after a replay.
struct FlowState;
std::shared_ptr<const FlowState> SaveFlow();
void RestoreFlow(const std::shared_ptr<const FlowState>& state);
// Shows the debrief of a replayed flight over the panel: the picture kept for that flight when
// keptPng names one of the window's picture size, else the one composed from the replay; marked
// "عرض" either way. Enter or Esc takes it away and does nothing more. False when there is none.
bool ShowReplayDebrief(const std::string& keptPng);
bool ReplayDebriefShown();
// The picture on the screen now: a replay's debrief, or the last one composed.
const Picture& ShownPicture();
// Where the picture of the last debrief kept was written, without "-debrief.png" (empty when the
// last flight's debrief was not kept): the flight's recording takes the same name.
std::string LastKeptStem();

// The figures of a debrief as kept beside its picture.
std::string FiguresText(const flightlog::FlightLog& record, const Texts& texts);

}  // namespace debrief
