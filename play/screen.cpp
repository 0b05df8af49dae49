#include "play/screen.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/frame_state.h"
#include "base/modUtil.h"
#include "cockpit/coach_line.h"
#include "cockpit/debrief_flow.h"
#include "cockpit/debrief_view.h"
#include "cockpit/figures.h"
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

OuterOverlay teacher_message;
std::string notice_text;
double notice_until = -1;
std::vector<Overlay> last_drawn;  // the overlays of the last frame, in drawing order

using O = Overlay;

// The table: what each screen may draw, in drawing order. Nothing is drawn over a debrief.
const std::vector<Overlay> Table[ScreenCount] = {
    /* Welcome */ {O::Panel, O::TeacherMessage, O::Notice, O::ReplayHint, O::FrameRate},
    /* Briefing */ {O::Panel, O::BestStrip, O::TeacherMessage, O::Notice, O::ReplayHint, O::FrameRate},
    /* Flight */ {O::TeacherMessage, O::Figures, O::CoachLine, O::FrameRate},
    /* Paused */ {O::PausePanel, O::TeacherMessage, O::Figures, O::FrameRate},
    /* Replay */ {O::ReplayLabel, O::TeacherMessage, O::Figures, O::CoachLine, O::FrameRate},
    /* ReplayPaused */ {O::PausePanel, O::TeacherMessage, O::Figures, O::FrameRate},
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
  static constexpr const char* Names[] = {"welcome",
                                          "briefing",
                                          "flight",
                                          "paused",
                                          "replay",
                                          "replay-paused",
                                          "debrief-over-panel",
                                          "debrief-over-flight",
                                          "replay-debrief"};
  static_assert(std::size(Names) == ScreenCount);
  return Names[static_cast<int>(screen)];
}

const char* OverlayName(Overlay overlay) {
  static constexpr const char* Names[] = {"debrief", "panel",  "pause",  "replay-label",
                                          "best",    "notice", "hint",   "frame-rate",
                                          "figures", "coach",  "teacher"};
  static_assert(std::size(Names) == OverlayCount);
  return Names[static_cast<int>(overlay)];
}

const std::vector<Overlay>& OverlaysOf(Screen screen) { return Table[static_cast<int>(screen)]; }

namespace {

// Where an overlay may go, in order of preference: a few places at most, kept without the heap.
struct Spots {
  Spot at[4];
  int n = 0;
  void push_back(const Spot& s) {
    if (n < 4) at[n++] = s;
  }
  const Spot* begin() const { return at; }
  const Spot* end() const { return at + n; }
};

// Layout into a list the caller keeps, so that a frame allocates nothing once it has its room.
void LayoutInto(Screen screen, const ScreenExtras& extras, float halfWidth, float halfHeight,
                std::vector<Placed>* out) {
  const float w = 2 * halfWidth, h = 2 * halfHeight;
  std::vector<Placed>& placed = *out;
  placed.clear();
  const float aboveThePanel = halfHeight - PanelHeight / 2 - Gap - HintHeight / 2.0f;
  for (const Overlay o : OverlaysOf(screen)) {
    Spots spots;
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
      case O::Figures:
      case O::CoachLine:
      case O::TeacherMessage:
        break;  // placed where their owners say (below)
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
    auto given = [&spots](const Rect& r) {
      spots.push_back({r, (r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
    if (o == O::Figures && extras.figures) given(extras.figuresRect);
    if (o == O::CoachLine && extras.coachLine) {
      given(extras.coachLineRect);
      // Under the teacher's message where the two would meet: the coach goes on speaking.
      for (const Placed& p : placed)
        if (p.overlay == O::TeacherMessage) {
          Rect r = extras.coachLineRect;
          const float down = p.rect.bottom + Gap - r.top;
          if (down > 0) r.top += down, r.bottom += down;
          given(r);
        }
    }
    if (o == O::TeacherMessage && extras.teacherMessage) given(extras.teacherMessageRect);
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
}

}  // namespace

std::vector<Placed> Layout(Screen screen, const ScreenExtras& extras, float halfWidth, float halfHeight) {
  std::vector<Placed> placed;
  LayoutInto(screen, extras, halfWidth, halfHeight, &placed);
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

std::string LastOverlays() {
  std::string names;
  for (const Overlay o : last_drawn) names += (names.empty() ? "" : ",") + std::string(OverlayName(o));
  return names;
}

void SetTeacherMessageOverlay(const OuterOverlay& overlay) { teacher_message = overlay; }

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
  if (extras.frameRate) extras.frameRateChars = static_cast<int>(FrameRateText().size());
  if (debrief::PictureShown()) {
    extras.debriefWidth = debrief::PictureWidth();
    extras.debriefHeight = debrief::PictureHeight();
  }
  const int w = static_cast<int>(2 * HalfWidth), h = static_cast<int>(2 * HalfHeight);
  auto rect = [](const ScreenRect& r) {
    return Rect{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.Right()),
                static_cast<float>(r.Bottom())};
  };
  extras.figures = FiguresShown();
  extras.figuresRect = rect(FiguresRect(w, h));
  extras.coachLine = coach::LineShown();
  extras.coachLineRect = rect(coach::LineRect(w, h));
  extras.teacherMessage = teacher_message.shown && teacher_message.shown();
  if (extras.teacherMessage) extras.teacherMessageRect = teacher_message.place(2 * HalfWidth, 2 * HalfHeight);
  static std::vector<Placed> placed;
  LayoutInto(screen, extras, HalfWidth, HalfHeight, &placed);
  last_drawn.clear();
  for (const Placed& p : placed) {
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
      case O::Figures:
        RenderFiguresAt(static_cast<int>(extras.figuresRect.left), static_cast<int>(extras.figuresRect.top));
        break;
      case O::CoachLine: {
        ScreenRect band = coach::LineRect(w, h);
        band.left = static_cast<int>(std::lround(p.x - band.width / 2.0f));
        band.top = static_cast<int>(std::lround(p.y - band.height / 2.0f));
        coach::RenderLineIn(band);
        break;
      }
      case O::TeacherMessage:
        teacher_message.draw(extras.teacherMessageRect);
        break;
    }
    last_drawn.push_back(p.overlay);
  }
}

}  // namespace play
