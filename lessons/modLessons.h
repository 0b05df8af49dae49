// Lessons: the mission pack and the progress file, the lesson modes, checkpoints and panels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lessons/aims_format.h"
#include "quillon_types.h"

enum LessonModes : std::int32_t { Welcome = 0, Briefing = 1, Flight = 2, FreeFlight = 3 };

enum CheckpointKinds : std::int32_t { Climb = 0, Waypoint = 1, Stop = 2, Touch = 3, TouchClimb = 4 };

struct Lesson {
  std::int32_t checkpointCount = 0;
  std::vector<std::int32_t> kinds;
  std::vector<D3DXVECTOR3> positions;
  std::string title;              // UTF-8
  std::vector<std::string> text;  // UTF-8 lines
  bool hasText = false;           // a #text block was given
  std::vector<aims::Aim> aims;    // #aim lines with their prompts, in file order
};

extern std::vector<Lesson> Lessons;
extern std::int32_t LessonCount;
extern std::vector<std::string> StartText;
extern std::vector<std::string> SuccessText;
extern std::string LessonFooter;
extern std::string SuccessFooter;
extern std::int32_t LessonIndex;
extern std::int32_t LessonMode;
extern std::int32_t CheckpointIndex;
extern std::int32_t RaiseCountdown;
// The furthest lesson reached, which the progress file keeps: on a briefing Left/Right (or Up/Down)
// page LessonIndex through the lessons up to it, and flying an earlier one again keeps it. The file
// holds the greater of the two, so that LessonIndex set on its own is kept as before.
extern std::int32_t LessonReached;
std::int32_t ProgressToKeep();

// Reads the pack named by the command line (or "\lemsa.nls" in the program folder) and the
// progress file "\ps.cfg". False on any error, after one line on standard error naming it; a pack
// that lacks a lesson, a lesson's checkpoint or #text block, or the #start or #success text is
// refused the same way.
bool LoadMissionPack();
// True when the last LoadMissionPack succeeded (the progress file is then written at shutdown).
bool MissionPackLoaded();
// The line with which the last LoadMissionPack was refused (naming the pack or the progress file);
// empty when it succeeded.
const std::string& MissionPackRefusal();
// Writes the lesson reached into the first four bytes of the progress file, keeping any bytes
// after them, atomically (a failed write leaves the old file whole). A failure is reported once
// on standard error until a write succeeds again.
void SaveProgress();
// Writes the progress file when the lesson reached differs from what was last written; the lesson
// step calls it, so a lesson passed is kept even if the program is killed right after.
void SaveProgressIfChanged();
// While a replay runs the lesson reached moves as the flight did, but nothing of it is written:
// SaveProgressIfChanged does nothing until keeping is on again (SaveProgress still writes).
void SetProgressKeeping(bool on);
D3DXVECTOR3 CheckpointPosition(float x, float heightAboveGround, float z);

// The leading number of a text: blanks skipped anywhere, optional sign, digits with an optional
// "." and exponent; 0 when there is none. Independent of the locale.
double LeadingNumber(std::string_view text);
// Windows-1256 bytes as UTF-8.
std::string Utf8FromWindows1256(std::string_view bytes);

void SetLessonMode(std::int32_t mode);
// One simulation step of the lesson flow: the menu keys, or in flight the controls, the aircraft's
// step and the checkpoints.
void LessonStep();
// Turns the key table into commands to the aircraft (and Esc to the welcome panel), once per step
// of a flight mode.
void ApplyControls();
// Called by ApplyControls with the aircraft just before the controls centre: the game controller's
// stick and throttle (play/ connects it at start-up); nothing until then.
class cAP;
using SteeringHook = void (*)(cAP& ap);
void SetSteeringHook(SteeringHook hook);
void ShowBriefing();
void RestartCheckpoints();
bool GetCheckpoint(D3DXVECTOR3* position);
std::int32_t GetCheckpointKind();

// The texts of the three panels.
extern const char* const WelcomeTitle;
extern const char* const WelcomeFooter;
extern const char* const SuccessTitle;

// Tests watch the panels the lesson flow shows: called with the arguments of every ShowMessage it
// makes, before the panel is drawn.
using PanelObserver = void (*)(const std::string& title, const std::vector<std::string>& lines,
                               const std::string& footer);
void SetPanelObserver(PanelObserver observer);
// Where the panels are shown: the cockpit's message panel in the program (the main module connects
// it at start-up), nothing until then. Called after the observer.
void SetPanelDisplay(PanelObserver display);

// Watches every LessonStep from outside (the debrief and the flight recorder, which the main module
// connects at start-up): before is called first, then input, and after last. The debrief's before
// takes Enter and Esc while it shows a debrief of its own and holds the flight's keys; input sees
// the key table as the step will use it, after every change before it (the recorder keeps it).
struct LessonStepWatcher {
  void (*before)() = nullptr;
  void (*input)() = nullptr;
  void (*after)() = nullptr;
};
void SetLessonStepWatcher(LessonStepWatcher watcher);
