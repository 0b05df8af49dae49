// Play: pausing a flight, the flight recorder that keeps every flight, and replays of recorded
// flights at normal or four times the speed. The main loop runs its steps through PlayStep and its
// events through PlayHandleEvent; see docs/flight-recorder.md.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <optional>
#include <string>

#include "play/recording.h"

class cAP;

namespace play {

// --replay FILE: the recording to replay once the welcome panel is up (read then; a file that
// cannot be replayed is named on standard error and the program goes on).
void ReplayAtStart(const std::filesystem::path& file);

// After start-up: opens the controllers and, for --replay, loads the recording to replay once the
// welcome panel is up.
void StartPlay();
// Before shutdown: ends a replay (the state from before it comes back), keeps the flight in
// progress, closes the controllers and the overlay's textures.
void StopPlay();

// One step of the main loop: nothing while paused, else the lesson step, recorded in a flight and
// fed from the recording in a replay (four of them at the replay's fast speed).
void PlayStep();
bool PlayPaused();
// The input of a flight step as it starts: the keys held and the controller's stick and throttle.
StepInput TakeStepInput(std::uint64_t step);
void SetPaused(bool paused);

// The lesson step's input watcher: in a flight, the keys and the controller as the step will use
// them (after the debrief took its keys), recorded; a recording begins with a flight's first step.
void NoteStepInput();
// A flight to replay with R (the hint shows on the panels).
bool HaveFlightToReplay();

// The keys of play (P, and F, R and Esc where they apply), focus and the controllers. True when
// the event was taken here and the keyboard should not see it.
bool PlayHandleEvent(const SDL_Event& e);

// Called by the control mapping before the controls centre: the step's stick and throttle.
void SteerWithStick(cAP& ap);

// Replays a record: false (after a line on standard error naming source) when it was flown with
// another mission pack.
bool StartReplay(const Recording& record, const std::string& source, std::string* why = nullptr);
bool Replaying();
// Steps of the recording replayed so far.
std::uint64_t ReplayStepsDone();
bool ReplayFast();
void SetReplayFast(bool fast);
void EndReplay();

// The last flight finished in this run, if any, and the newest one kept in the folder.
const std::optional<Recording>& LastFlight();
std::optional<std::filesystem::path> NewestFlightFile();
// Reads a recording file: false after one line on standard error naming the file and what is
// wrong with it.
bool ReadFlightFile(const std::filesystem::path& path, Recording* out, std::string* why = nullptr);

// How the last replay ended: the state it reached, and whether that is the recorded final state.
struct ReplayOutcome {
  bool completed = false;  // ran to the end of the recording (not ended with Esc)
  bool matched = false;
  FlightState end;
};
const ReplayOutcome& LastReplayOutcome();

// Where flights are kept (the user's flights folder unless a test chose another).
void SetFlightsFolderForTests(const std::filesystem::path& folder);

// The cockpit's instruments in flight and every overlay of the screen the program is on, drawn over
// the scene (play/screen.h).
void DrawPlayOverlay();

}  // namespace play
