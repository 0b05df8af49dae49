// The key table turned into commands, one step at a time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/frame_state.h"
#include "base/modCtrl.h"

namespace {

struct Recorder {
  std::vector<std::string> calls;
  void EnterWelcome() { calls.push_back("welcome"); }
  void Reset() { calls.push_back("reset"); }
  void SetEngineMode(int m) { calls.push_back("engine " + std::to_string(m)); }
  void MoveElevators(float a) { calls.push_back("elevators " + std::to_string(static_cast<int>(a))); }
  void MoveAilerons(float a) { calls.push_back("ailerons " + std::to_string(static_cast<int>(a))); }
  void MoveFlaps(float a) { calls.push_back("flaps " + std::to_string(static_cast<int>(a))); }
  void CenterControls() { calls.push_back("center"); }
};

using Calls = std::vector<std::string>;

Calls Step(std::initializer_list<int> keysDown) {
  for (int k : keysDown) KeyDown(k);
  Recorder r;
  ApplyControlsTo(r);
  NoteSimulationStep();
  return r.calls;
}

class Controls : public ::testing::Test {
 protected:
  void SetUp() override { ClearKeys(); }
};

TEST_F(Controls, EachRowOfTheTable) {
  struct Case {
    std::initializer_list<int> keys;
    Calls expected;
  };
  const Case cases[] = {
      {{}, {"center"}},
      {{vk::Escape}, {"welcome", "center"}},
      {{vk::Return}, {"reset", "center"}},
      {{vk::Key0}, {"engine 0", "center"}},
      {{vk::Key3}, {"engine 3", "center"}},
      {{vk::Up}, {"elevators -1", "center"}},
      {{vk::Down}, {"elevators 1", "center"}},
      {{vk::Left}, {"ailerons -1", "center"}},
      {{vk::Right}, {"ailerons 1", "center"}},
      {{vk::Home}, {"flaps 1", "center"}},
      {{vk::End}, {"flaps -1", "center"}},
  };
  for (const Case& c : cases) {
    ClearKeys();
    EXPECT_EQ(Step(c.keys), c.expected);
  }
}

TEST_F(Controls, EdgeKeysActOnceHeldKeysEveryStep) {
  EXPECT_EQ(Step({vk::Return, vk::Up}), (Calls{"reset", "elevators -1", "center"}));
  EXPECT_EQ(Step({}), (Calls{"elevators -1", "center"}));
  KeyUp(vk::Up);
  EXPECT_EQ(Step({}), (Calls{"center"}));
}

TEST_F(Controls, EngineKeysApplyOnePerStepInTheOrder1230) {
  EXPECT_EQ(Step({vk::Key0, vk::Key2, vk::Key1, vk::Key3}), (Calls{"engine 1", "center"}));
  EXPECT_EQ(Step({}), (Calls{"engine 2", "center"}));
  EXPECT_EQ(Step({}), (Calls{"engine 3", "center"}));
  EXPECT_EQ(Step({}), (Calls{"engine 0", "center"}));
  EXPECT_EQ(Step({}), (Calls{"center"}));
}

TEST_F(Controls, KeyISwapsUpAndDownUntilTheNextClear) {
  EXPECT_EQ(Step({vk::KeyI, vk::Up}), (Calls{"elevators 1", "center"}));
  KeyUp(vk::Up);
  EXPECT_EQ(Step({vk::Down}), (Calls{"elevators -1", "center"}));
  EXPECT_EQ(Step({vk::KeyI}), (Calls{"elevators 1", "center"}));
  ClearKeys();
  EXPECT_EQ(ElevatorSign, -1.0f);
  EXPECT_EQ(Step({vk::Up}), (Calls{"elevators -1", "center"}));
}

TEST_F(Controls, KeyRepeatTogglesAgain) {
  Step({vk::KeyI});
  EXPECT_EQ(ElevatorSign, 1.0f);
  KeyDown(vk::KeyI);  // the keyboard's repeat of a key still held
  Step({});
  EXPECT_EQ(ElevatorSign, -1.0f);
}

TEST_F(Controls, OppositeHeldKeysBothApplyInTableOrderThenCenter) {
  EXPECT_EQ(
      Step({vk::Right, vk::Left, vk::End, vk::Home, vk::Down, vk::Up}),
      (Calls{"elevators -1", "elevators 1", "ailerons -1", "ailerons 1", "flaps 1", "flaps -1", "center"}));
}

TEST_F(Controls, EscapeDoesNotStopTheRestOfTheCall) {
  EXPECT_EQ(Step({vk::Escape, vk::Return, vk::Key1, vk::Left}),
            (Calls{"welcome", "reset", "engine 1", "ailerons -1", "center"}));
  EXPECT_FALSE(KeyState[vk::Escape]);
}

TEST(KeyMapping, SdlKeysGiveWindowsVirtualKeyCodes) {
  const std::pair<SDL_Keycode, int> cases[] = {
      {SDLK_ESCAPE, 27}, {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_F1, 112},  {SDLK_F12, 123},
      {SDLK_0, 48},      {SDLK_3, 51},      {SDLK_i, 73},        {SDLK_a, 65},    {SDLK_z, 90},
      {SDLK_LEFT, 37},   {SDLK_UP, 38},     {SDLK_RIGHT, 39},    {SDLK_DOWN, 40}, {SDLK_HOME, 36},
      {SDLK_END, 35},    {SDLK_SPACE, 32},
  };
  for (auto [sdl, code] : cases) EXPECT_EQ(VirtualKeyFromSdl(sdl), code) << SDL_GetKeyName(sdl);
  EXPECT_EQ(VirtualKeyFromSdl(SDLK_UNKNOWN), -1);
}

// Under an Arabic layout the I key's code is the layout's letter (U+0647); its place still names it.
TEST(KeyMapping, LettersDigitsAndPunctuationGoByTheirPlaceOnTheKeyboard) {
  struct Case {
    SDL_Scancode place;
    SDL_Keycode code;  // what the layout made of it
    int expected;
  };
  const Case cases[] = {
      {SDL_SCANCODE_I, 0x647, 'I'},
      {SDL_SCANCODE_A, 0x634, 'A'},
      {SDL_SCANCODE_Z, 0x626, 'Z'},
      {SDL_SCANCODE_Q, SDLK_a, 'Q'},  // AZERTY's A
      {SDL_SCANCODE_1, 0x661, '1'},
      {SDL_SCANCODE_9, SDLK_LEFTPAREN, '9'},
      {SDL_SCANCODE_0, 0x660, '0'},
      {SDL_SCANCODE_SEMICOLON, 0x643, 186},
      {SDL_SCANCODE_APOSTROPHE, 0x637, 222},
      {SDL_SCANCODE_UP, SDLK_UP, vk::Up},
      {SDL_SCANCODE_HOME, SDLK_HOME, vk::Home},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, vk::Return},
      {SDL_SCANCODE_F1, SDLK_F1, 112},
      {SDL_SCANCODE_UNKNOWN, SDLK_ESCAPE, vk::Escape},
      {SDL_SCANCODE_UNKNOWN, 0x647, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VirtualKeyFromSdlEvent(c.place, c.code), c.expected)
        << SDL_GetScancodeName(c.place) << " " << c.code;
}

TEST(KeyMapping, OutOfRangeCodesAreIgnored) {
  ClearKeys();
  KeyDown(-1);
  KeyDown(256);
  for (int i = 0; i < 256; ++i) EXPECT_FALSE(KeyState[i]);
}

}  // namespace

namespace {

// A tap shorter than a frame: down and up arrive in the same batch of events.
TEST(QuickTaps, ReleaseBeforeAnyStepWaitsForOneStep) {
  ClearKeys();
  KeyDown(vk::Return);
  KeyUp(vk::Return);
  EXPECT_TRUE(KeyState[vk::Return]);  // still down for the step to see
  ApplyDeferredKeyReleases();
  EXPECT_TRUE(KeyState[vk::Return]);  // no step has run yet
  NoteSimulationStep();
  ApplyDeferredKeyReleases();
  EXPECT_FALSE(KeyState[vk::Return]);
}

TEST(QuickTaps, HeldKeyReleasedAfterAStepGoesAtOnce) {
  ClearKeys();
  KeyDown(vk::Left);
  NoteSimulationStep();
  KeyUp(vk::Left);
  EXPECT_FALSE(KeyState[vk::Left]);
}

TEST(QuickTaps, PressAgainCancelsAWaitingRelease) {
  ClearKeys();
  KeyDown(vk::Up);
  KeyUp(vk::Up);
  KeyDown(vk::Up);  // pressed again (held, or the keyboard's repeat)
  NoteSimulationStep();
  ApplyDeferredKeyReleases();
  EXPECT_TRUE(KeyState[vk::Up]);
}

TEST(QuickTaps, ClearKeysForgetsWaitingReleases) {
  ClearKeys();
  KeyDown(vk::Home);
  KeyUp(vk::Home);
  ClearKeys();
  KeyDown(vk::Home);
  NoteSimulationStep();
  ApplyDeferredKeyReleases();
  EXPECT_TRUE(KeyState[vk::Home]);
}

}  // namespace
