#include "play/screen.h"

#include <algorithm>
#include <cmath>

#include "base/frame_state.h"
#include "base/modUtil.h"
#include "cockpit/debrief_flow.h"
#include "cockpit/debrief_view.h"
#include "cockpit/frame_rate.h"
#include "cockpit/modConsole.h"
#include "lessons/modLessons.h"
#include "play/overlay.h"
#include "play/play.h"

namespace play {
namespace {

constexpr double NoticeSeconds = 6.0;
constexpr float Gap = 8;
constexpr float PanelWidth = 512, PanelHeight = 256;

std::string notice_text;
double notice_until = -1;
std::string last_overlays;

using O = Overlay;

// The table: what each screen may draw, in drawing order. Nothing is drawn over a debrief.
const std::vector<Overlay> Table[ScreenCount] = {
    /* Welcome */ {O::Panel, O::Notice, O::ReplayHint, O::FrameRate},
    /* Briefing */ {O::Panel, O::BestStrip, O::Notice, O::ReplayHint, O::FrameRate},
    /* Flight */ {O::FrameRate},
    /* Paused */ {O::PausePanel, O::FrameRate},
    /* Replay */ {O::ReplayLabel, O::FrameRate},
    /* ReplayPaused */ {O::PausePanel, O::FrameRate},
    /* DebriefOverPanel */ {O::DebriefPicture},
    /* DebriefOverFlight */ {O::DebriefPicture},
    /* ReplayDebrief */ {O::DebriefPicture},
};

Rect Centred(float x, float y, float w, float h) { return {x - w / 2, y - h / 2, x + w / 2, y + h / 2}; }

Rect Clip(const Rect& r, float w, float h) {
  return {std::max(r.left, 0.0f), std::max(r.top, 0.0f), std::min(r.right, w), std::min(r.bottom, h)};
}

struct Spot {
  Rect rect;  // unclipped
  float x, y;
};

Spot At(float x, float y, float w, float h) { return {Centred(x, y, w, h), x, y}; }

bool IsFlightScreen(Screen s) {
  return s == Screen::Flight || s == Screen::Paused || s == Screen::Replay || s == Screen::ReplayPaused ||
         s == Screen::DebriefOverFlight;
}

}  // namespace

const char* ScreenName(Screen screen) {
  static constexpr const char* Names[ScreenCount] = {"welcome",
                                                     "briefing",
                                                     "flight",
                                                     "paused",
                                                     "replay",
                                                     "replay-paused",
                                                     "debrief-over-panel",
                                                     "debrief-over-flight",
                                                     "replay-debrief"};
  return Names[static_cast<int>(screen)];
}

const char* OverlayName(Overlay overlay) {
  static constexpr const char* Names[OverlayCount] = {"debrief", "panel",  "pause", "replay-label",
                                                      "best",    "notice", "hint",  "frame-rate"};
  return Names[static_cast<int>(overlay)];
}

const std::vector<Overlay>& OverlaysOf(Screen screen) { return Table[static_cast<int>(screen)]; }

std::vector<Placed> Layout(Screen screen, const ScreenExtras& extras, float halfWidth, float halfHeight) {
  const float w = 2 * halfWidth, h = 2 * halfHeight;
  std::vector<Placed> placed;
  const float aboveThePanel = halfHeight - PanelHeight / 2 - Gap - HintHeight / 2.0f;
  for (const Overlay o : OverlaysOf(screen)) {
    std::vector<Spot> spots;  // where it may go, in order of preference
    switch (o) {
      case O::DebriefPicture:
        if (extras.debriefWidth > 0)
          spots.push_back(At(std::floor(halfWidth), std::floor(halfHeight),
                             static_cast<float>(extras.debriefWidth),
                             static_cast<float>(extras.debriefHeight)));
        break;
      case O::Panel:
        if (extras.panel) spots.push_back(At(halfWidth, halfHeight, PanelWidth, PanelHeight));
        break;
      case O::PausePanel:
        spots.push_back(At(halfWidth, halfHeight, OverlayWidth, PauseHeight));
        break;
      case O::ReplayLabel:
        spots.push_back(At(halfWidth, h - LabelHeight / 2.0f - 16, OverlayWidth, LabelHeight));
        break;
      case O::BestStrip:
        if (extras.bestStrip)
          spots.push_back(At(halfWidth, halfHeight + PanelHeight / 2 + Gap + debrief::StripHeight / 2.0f,
                             debrief::StripWidth, debrief::StripHeight));
        break;
      case O::Notice:
        if (extras.notice) spots.push_back(At(halfWidth, aboveThePanel, OverlayWidth, NoticeHeight));
        break;
      case O::ReplayHint:
        if (extras.haveFlight) spots.push_back(At(halfWidth, aboveThePanel, OverlayWidth, HintHeight));
        break;
      case O::FrameRate:
        if (extras.frameRate) {
          using namespace frame_rate_layout;
          const float tw = Advance * static_cast<float>(extras.frameRateChars) + Glyph - Advance;
          const float y = h - Bottom - Glyph / 2;
          spots.push_back(At(Left + tw / 2, y, tw, Glyph));
          // Over a replay's label: just above it.
          for (const Placed& p : placed)
            if (p.overlay == O::ReplayLabel)
              spots.push_back(At(Left + tw / 2, p.rect.top - Gap - Glyph / 2, tw, Glyph));
        }
        break;
    }
    for (const Spot& spot : spots) {
      const Rect r = Clip(spot.rect, w, h);
      if (r.Empty()) continue;
      bool free = true;
      for (const Placed& p : placed) free = free && !p.rect.Meets(r);
      if (!free) continue;
      placed.push_back({o, r, spot.x, spot.y});
      break;
    }
  }
  return placed;
}

Screen CurrentScreen() {
  const bool flight = LessonMode == Flight || LessonMode == FreeFlight;
  if (Replaying()) return PlayPaused() ? Screen::ReplayPaused : Screen::Replay;
  if (debrief::ReplayDebriefShown()) return Screen::ReplayDebrief;
  if (debrief::DebriefShown()) return flight ? Screen::DebriefOverFlight : Screen::DebriefOverPanel;
  if (flight) return PlayPaused() ? Screen::Paused : Screen::Flight;
  return LessonMode == Briefing ? Screen::Briefing : Screen::Welcome;
}

std::string LastOverlays() { return last_overlays; }

void ShowNotice(const std::string& text) {
  notice_text = text;
  notice_until = GetTime() + NoticeSeconds;
  SetNoticeText(text);
}

bool NoticeShown() { return !notice_text.empty() && GetTime() < notice_until; }
const std::string& NoticeText() { return notice_text; }

void DrawScreenOverlays() {
  const Screen screen = CurrentScreen();
  if (IsFlightScreen(screen)) RenderInstruments();
  ScreenExtras extras;
  extras.panel = MessagePanelShown();
  extras.bestStrip = debrief::StripShown();
  extras.haveFlight = HaveFlightToReplay();
  extras.notice = NoticeShown();
  extras.frameRate = FrameRateShown();
  extras.frameRateChars = static_cast<int>(FrameRateText().size());
  if (debrief::PictureShown()) {
    extras.debriefWidth = debrief::PictureWidth();
    extras.debriefHeight = debrief::PictureHeight();
  }
  std::string names;
  for (const Placed& p : Layout(screen, extras, HalfWidth, HalfHeight)) {
    switch (p.overlay) {
      case O::DebriefPicture:
        debrief::RenderPicture();
        break;
      case O::Panel:
        RenderMessagePanel();
        break;
      case O::PausePanel:
        DrawPausePanel(p.x, p.y, screen == Screen::ReplayPaused);
        break;
      case O::ReplayLabel:
        DrawReplayLabel(p.x, p.y, ReplayFast());
        break;
      case O::BestStrip:
        debrief::RenderStrip(p.x, p.y);
        break;
      case O::Notice:
        DrawNotice(p.x, p.y);
        break;
      case O::ReplayHint:
        DrawReplayHint(p.x, p.y);
        break;
      case O::FrameRate:
        RenderFrameRateAt(p.y);
        break;
    }
    if (!names.empty()) names += ',';
    names += OverlayName(p.overlay);
  }
  last_overlays = names;
}

}  // namespace play
