// The screens and their overlays: what each screen may draw, and where the layout puts it in
// windows from the smallest the program allows to full HD, with everything there is to show.
#include "play/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cockpit/coach_line.h"
#include "cockpit/figures.h"
#include "link/message_view.h"

namespace {

using play::Layout;
using play::Overlay;
using play::Placed;
using play::Screen;
using play::ScreenExtras;

constexpr Screen AllScreens[] = {
    Screen::Welcome,      Screen::Briefing,     Screen::Flight,           Screen::Paused,
    Screen::Replay,       Screen::ReplayPaused, Screen::DebriefOverPanel, Screen::DebriefOverFlight,
    Screen::ReplayDebrief};

struct Window {
  int width, height;
};
constexpr Window Windows[] = {{320, 240},  {480, 360},   {640, 480},  {800, 600},
                              {1280, 720}, {1920, 1080}, {3840, 2160}};

play::Rect Of(const ScreenRect& r) {
  return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.Right()),
          static_cast<float>(r.Bottom())};
}

// Everything shown at once, each where its owner puts it: the worst case for room.
ScreenExtras Everything(Window w) {
  ScreenExtras e;
  e.panel = e.bestStrip = e.haveFlight = e.notice = e.frameRate = true;
  e.frameRateChars = 16;
  e.debriefWidth = std::min(960, w.width) & ~1;
  e.debriefHeight = std::min(640, w.height) & ~1;
  e.figures = e.coachLine = e.teacherMessage = true;
  e.figuresRect = Of(FiguresRect(w.width, w.height));
  e.coachLineRect = Of(coach::LineRect(w.width, w.height));
  e.teacherMessageRect = stationlink::MessagePlace(static_cast<float>(w.width), static_cast<float>(w.height));
  return e;
}

bool Has(const std::vector<Placed>& placed, Overlay o) {
  return std::any_of(placed.begin(), placed.end(), [o](const Placed& p) { return p.overlay == o; });
}

std::string Describe(Screen s, Window w) {
  return std::string(play::ScreenName(s)) + " at " + std::to_string(w.width) + "x" + std::to_string(w.height);
}

TEST(Screens, NoTwoOverlaysMeetAndEachStaysInTheWindow) {
  for (const Screen s : AllScreens)
    for (const Window w : Windows) {
      const auto placed = Layout(s, Everything(w), w.width / 2.0f, w.height / 2.0f);
      for (std::size_t i = 0; i < placed.size(); ++i) {
        const play::Rect& r = placed[i].rect;
        EXPECT_FALSE(r.Empty()) << Describe(s, w);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= w.width && r.bottom <= w.height)
            << Describe(s, w);
        for (std::size_t j = 0; j < i; ++j)
          EXPECT_FALSE(r.Meets(placed[j].rect))
              << Describe(s, w) << ": " << play::OverlayName(placed[i].overlay) << " over "
              << play::OverlayName(placed[j].overlay);
      }
    }
}

TEST(Screens, ADebriefIsDrawnAloneAndNothingFromTheTableOfAnotherScreen) {
  for (const Screen s : {Screen::DebriefOverPanel, Screen::DebriefOverFlight, Screen::ReplayDebrief}) {
    EXPECT_EQ(play::OverlaysOf(s), std::vector<Overlay>{Overlay::DebriefPicture}) << play::ScreenName(s);
    for (const Window w : Windows) {
      const auto placed = Layout(s, Everything(w), w.width / 2.0f, w.height / 2.0f);
      ASSERT_EQ(placed.size(), 1u) << Describe(s, w);
      EXPECT_EQ(placed[0].overlay, Overlay::DebriefPicture);
    }
  }
  // And the debrief never shows where it has no place.
  for (const Screen s : {Screen::Welcome, Screen::Briefing, Screen::Flight, Screen::Paused, Screen::Replay,
                         Screen::ReplayPaused})
    EXPECT_FALSE(Has(Layout(s, Everything({1280, 720}), 640, 360), Overlay::DebriefPicture))
        << play::ScreenName(s);
}

// What each screen shows in the window sizes a player flies in, with everything there is to show.
TEST(Screens, EachScreenShowsWhatItIsFor) {
  struct Case {
    Screen screen;
    std::vector<Overlay> shown;
  };
  const Case cases[] = {
      {Screen::Welcome,
       {Overlay::Panel, Overlay::Notice, Overlay::FrameRate}},  // the notice in the hint's place
      {Screen::Briefing, {Overlay::Panel, Overlay::BestStrip, Overlay::Notice}},
      {Screen::Flight, {Overlay::TeacherMessage, Overlay::Figures, Overlay::CoachLine, Overlay::FrameRate}},
      {Screen::Paused, {Overlay::PausePanel, Overlay::TeacherMessage, Overlay::Figures, Overlay::FrameRate}},
      {Screen::Replay, {Overlay::ReplayLabel, Overlay::TeacherMessage, Overlay::Figures, Overlay::FrameRate}},
      {Screen::ReplayPaused,
       {Overlay::PausePanel, Overlay::TeacherMessage, Overlay::Figures, Overlay::FrameRate}},
  };
  for (const Window w : {Window{1280, 720}, Window{1920, 1080}})
    for (const Case& c : cases) {
      const auto placed = Layout(c.screen, Everything(w), w.width / 2.0f, w.height / 2.0f);
      for (const Overlay o : c.shown)
        EXPECT_TRUE(Has(placed, o)) << Describe(c.screen, w) << " lacks " << play::OverlayName(o);
    }
  // Without a notice the hint takes its place above the panel, on the welcome panel and a briefing
  // with its best score alike (the strip and the hint once shared a place).
  for (const Window w : {Window{480, 360}, Window{800, 600}, Window{1280, 720}})
    for (const Screen s : {Screen::Welcome, Screen::Briefing}) {
      ScreenExtras e = Everything(w);
      e.notice = false;
      const auto placed = Layout(s, e, w.width / 2.0f, w.height / 2.0f);
      EXPECT_TRUE(Has(placed, Overlay::ReplayHint)) << Describe(s, w);
      EXPECT_EQ(Has(placed, Overlay::BestStrip), s == Screen::Briefing) << Describe(s, w);
    }
}

// With nothing else to show, a screen draws only what is its own.
TEST(Screens, WhatHasNothingToShowTakesNoPlace) {
  ScreenExtras none;
  none.panel = false;
  for (const Screen s : AllScreens) {
    std::vector<Overlay> own;
    if (s == Screen::Paused || s == Screen::ReplayPaused) own = {Overlay::PausePanel};
    if (s == Screen::Replay) own = {Overlay::ReplayLabel};
    std::vector<Overlay> drawn;
    for (const Placed& p : Layout(s, none, 640, 360)) drawn.push_back(p.overlay);
    EXPECT_EQ(drawn, own) << play::ScreenName(s);
  }
}

}  // namespace
