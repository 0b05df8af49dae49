// A game controller flies the first lesson to its end: SDL's virtual joystick, plugged in while the
// program runs, with its buttons for the engine and the flaps, its trigger for full power and its
// stick for the nose and the wings. Nothing goes through the keyboard. Unplugged, it is let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "play/controller.h"
#include "play/recording.h"
#include "play_fixture.h"

namespace {

using namespace play;
using namespace play_test;

constexpr int StepsPerSecond = 256;

double Clamp(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

class Joystick : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index_, 0) << SDL_GetError();
    // The device is opened as SDL announces it, the way one plugged in during a flight is.
    Events();
    ASSERT_EQ(OpenControllers(), 1);
    stick_ = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index_));
    ASSERT_NE(stick_, nullptr);
  }
  void TearDown() override {
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    PlayFixture::TearDown();
  }

  static void Events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) PlayHandleEvent(e);
  }

  void Axis(SDL_GameControllerAxis axis, double value) {
    SDL_JoystickSetVirtualAxis(stick_, axis, static_cast<Sint16>(std::lround(Clamp(value, -1, 1) * 32767)));
  }
  void Button(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(stick_, button, down ? 1 : 0);
  }

  // Where to hold the stick so that a surface goes to `deflection` (radians): past the dead zone,
  // in proportion.
  static double StickFor(double deflection) {
    const double f = Clamp(deflection / 0.5, -1, 1);
    return f == 0 ? 0 : std::copysign(DeadZone + std::fabs(f) * (1 - DeadZone), f);
  }

  // The player's hand: pitch and bank held by the stick, as a pilot holds them.
  void Steer(double wantedPitch) {
    const cAP& ap = AP();
    const double pitch = std::asin(Clamp(ap.forward.y, -1, 1));
    const double bank = std::atan2(-ap.right.y, ap.up.y);
    const double f = std::max<double>(ap.forwardSpeed, 0.015);
    const double pitchRate = Clamp(0.02 * (wantedPitch - pitch), -0.003, 0.003);
    const double elevator = Clamp((pitchRate + 2.0 * (pitchRate + ap.pitchRate)) / (0.297 * f), -0.5, 0.5);
    const double rollRate = Clamp(0.02 * (0.0 - bank), -0.006, 0.006);
    const double aileron = Clamp((rollRate + 2.0 * (rollRate + ap.rollRate)) / (0.495 * f), -0.5, 0.5);
    // Nose up is the Down key's way, the stick pulled toward the player (SDL's y grows that way).
    Axis(SDL_CONTROLLER_AXIS_LEFTY, StickFor(elevator));
    Axis(SDL_CONTROLLER_AXIS_LEFTX, StickFor(aileron));
  }

  int index_ = -1;
  SDL_Joystick* stick_ = nullptr;
};

TEST_F(Joystick, FliesTheFirstLessonToItsEnd) {
  ClearKeys();
  LessonIndex = 0;
  SetLessonMode(Flight);
  int step = 0;
  bool engineOn = false, full = false, reachedFull = false;
  const std::int32_t lessonAtStart = LessonIndex;
  for (; step < 300 * StepsPerSecond && LessonMode == Flight; ++step) {
    const cAP& ap = AP();
    Button(SDL_CONTROLLER_BUTTON_A, step < 4);  // the starter
    if (!engineOn && ap.turbineSpeed > 10500.0f) {
      Button(SDL_CONTROLLER_BUTTON_B, true);  // the engine
      engineOn = true;
    } else if (engineOn) {
      Button(SDL_CONTROLLER_BUTTON_B, false);
    }
    Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, step < 200);  // flaps down for the take-off
    if (engineOn && ap.engineMode == EngineNormal && ap.turbineSpeed > 12500.0f) full = true;
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, full ? 1.0 : 0.0);
    Steer(ap.forwardSpeed > 0.028f ? 0.12 : 0.0);
    Events();
    PlayStep();
    reachedFull = reachedFull || AP().engineMode == EngineFull;
    ASSERT_FALSE(AP().crashed) << "crashed at step " << step << ", height " << AP().position.y;
  }
  EXPECT_TRUE(reachedFull) << "the trigger did not set full power";
  EXPECT_EQ(LessonIndex, lessonAtStart + 1)
      << "the first lesson was not completed in " << step / StepsPerSecond << " s: height " << AP().position.y
      << ", engine mode " << AP().engineMode;
  EXPECT_EQ(LessonMode, Briefing);
  for (int i = 0; i < ReadEverySteps; ++i) Events();

  // The flight was recorded with the controller's inputs, and replays to its end without it.
  ASSERT_TRUE(LastFlight().has_value());
  const Recording record = *LastFlight();
  SDL_JoystickDetachVirtual(index_);
  index_ = -1;
  Events();
  EXPECT_EQ(OpenControllers(), 0) << "an unplugged controller is closed";
  ASSERT_TRUE(StartReplay(record, "the controller's flight"));
  SetReplayFast(true);
  while (Replaying()) PlayStep();
  EXPECT_TRUE(LastReplayOutcome().matched) << FirstDifference(LastReplayOutcome().end, record.end);
}

}  // namespace

namespace {

using namespace play;
using namespace play_test;

// A joystick that SDL has no mapping for: its first two axes are the stick, the third the throttle
// lever (forward is full), and its buttons stand for the keys in the README's order.
class PlainJoystick : public PlayFixture {};

TEST_F(PlainJoystick, StickLeverAndButtonsWithoutAMapping) {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 8, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  ASSERT_FALSE(SDL_IsGameController(index));
  auto events = [] {
    SDL_Event e;
    while (SDL_PollEvent(&e)) PlayHandleEvent(e);
  };
  events();
  ASSERT_EQ(OpenControllers(), 1);
  SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(stick, nullptr);
  ClearKeys();
  SDL_JoystickSetVirtualAxis(stick, 0, 32767);   // full right
  SDL_JoystickSetVirtualAxis(stick, 1, -32768);  // pushed forward
  SDL_JoystickSetVirtualAxis(stick, 2, -32768);  // lever forward
  SDL_JoystickSetVirtualButton(stick, 0, 1);     // the starter's button
  events();
  EXPECT_TRUE(KeyState[vk::Key1]) << "button 0 presses the starter's key";
  StepInput in;
  ReadController(&in, 0);
  EXPECT_EQ(in.aileron, 127);
  EXPECT_EQ(in.elevator, 127);
  EXPECT_EQ(in.flags, StickActive | ThrottleHigh);
  SDL_JoystickSetVirtualAxis(stick, 2, 32767);  // lever back
  SDL_JoystickSetVirtualButton(stick, 0, 0);
  SDL_JoystickSetVirtualButton(stick, 5, 1);  // flaps down
  events();
  ReadController(&in, 1);
  EXPECT_EQ(in.flags, StickActive | ThrottleHigh) << "held between readings";
  ReadController(&in, ReadEverySteps);
  EXPECT_EQ(in.flags, StickActive | ThrottleLow);
  EXPECT_TRUE(KeyState[vk::End]);
  SDL_JoystickDetachVirtual(index);
  events();
  EXPECT_EQ(OpenControllers(), 0);
  StepInput none;
  ReadController(&none, 0);
  EXPECT_EQ(none, StepInput{}) << "without a device the step's input has no stick";
}

}  // namespace
