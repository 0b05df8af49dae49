// What is on the screen: the screens a player can be on, one at a time, and the table of the
// overlays each of them draws over the scene and where. Every overlay of the program is drawn from
// here (DrawScreenOverlays), in the table's order, at the place the layout gives it; an overlay
// that would cover another one drawn before it is left out, so that no two ever share a pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace play {

enum class Screen : std::uint8_t {
  Welcome,            // the welcome panel
  Briefing,           // a lesson's briefing (or the course's end)
  Flight,             // a lesson or free flight
  Paused,             // a flight, paused
  Replay,             // a recorded flight replayed
  ReplayPaused,       // a replay, paused
  DebriefOverPanel,   // a debrief over the welcome panel or a briefing
  DebriefOverFlight,  // a debrief over a flight that went back to its start (Enter, a crash)
  ReplayDebrief,      // the debrief of a replayed flight, over the panel the replay began on
};
constexpr int ScreenCount = 9;
const char* ScreenName(Screen screen);

// The overlays, in the order they are drawn (and in which they have the right to their place).
enum class Overlay : std::uint8_t {
  DebriefPicture,  // a debrief, opaque, in the middle
  Panel,           // the message panel (welcome, briefing)
  PausePanel,      // the pause panel in the middle (a replay's says how the replay goes on)
  ReplayLabel,     // at the bottom while a replay runs
  BestStrip,       // under the briefing: the best landing score of the lesson
  Notice,          // above the panel for a few seconds: why a replay was refused
  ReplayHint,      // above the panel: R replays the last flight
  FrameRate,       // the bottom-left corner (F12)
  Figures,         // the flight figures, under the console (H)
  CoachLine,       // the coach's line near the top
  TeacherMessage,  // the instructor station's message at the top (drawn by the layer above play)
};
constexpr int OverlayCount = 11;
const char* OverlayName(Overlay overlay);

// The overlays a screen may draw, in drawing order. The cockpit's instruments are the flight
// screens' own picture, drawn before any overlay.
const std::vector<Overlay>& OverlaysOf(Screen screen);

struct Rect {
  float left = 0, top = 0, right = 0, bottom = 0;  // pixels of the window, right and bottom excluded
  bool Empty() const { return !(right > left && bottom > top); }
  bool Meets(const Rect& o) const {
    return !Empty() && !o.Empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

// What can be shown besides the screen itself.
struct ScreenExtras {
  bool panel = true;        // the message panel has a text
  bool bestStrip = false;   // the briefing's best score
  bool haveFlight = false;  // a flight to replay (the hint)
  bool notice = false;      // a refused replay's notice
  bool frameRate = false;   // F12
  int frameRateChars = 14;  // the frame rate's text length
  int debriefWidth = 0, debriefHeight = 0;
  bool figures = false, coachLine = false, teacherMessage = false;
  Rect figuresRect, coachLineRect, teacherMessageRect;  // where each would stand
};

// One overlay placed: where it is drawn, clipped to the window.
struct Placed {
  Overlay overlay;
  Rect rect;   // clipped to the window
  float x, y;  // its centre, where it is drawn
};
// The overlays drawn on a screen in a window of the given size, in drawing order: those of the
// table that have something to show, each where it fits, none meeting one before it.
std::vector<Placed> Layout(Screen screen, const ScreenExtras& extras, float halfWidth, float halfHeight);

// The screen the program is on now, from the lesson flow, the debrief and play.
Screen CurrentScreen();
// The overlays of the last frame drawn ("Panel,ReplayHint"), for the test report.
std::string LastOverlays();

// Draws every overlay of the current screen (after the scene and the cockpit).
void DrawScreenOverlays();

// An overlay drawn by a layer above play (the instructor station's message): whether it shows,
// where it would stand in a window of the given size, and how to draw it there.
struct OuterOverlay {
  bool (*shown)() = nullptr;
  Rect (*place)(float windowWidth, float windowHeight) = nullptr;
  void (*draw)(const Rect& at) = nullptr;
};
void SetTeacherMessageOverlay(const OuterOverlay& overlay);

// A refused replay: the reason in Arabic above the welcome panel for a few seconds.
void ShowNotice(const std::string& text);
bool NoticeShown();
const std::string& NoticeText();

}  // namespace play
