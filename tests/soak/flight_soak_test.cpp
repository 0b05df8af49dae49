// Long flights without a window: an hour of simulated time in Flight and in FreeFlight with a
// pseudo-random pilot at the keyboard (fixed seed), over the shipped land and mission pack. Every
// step the aircraft's state and the camera must stay finite; in Flight the course must still be
// flown: at least one checkpoint or lesson passed.
//
// KORVEL_SOAK_STEPS sets the steps of each flight (default 921600, one simulated hour); the
// sanitized build runs fewer.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "base/modCtrl.h"
#include "base/paths.h"
#include "flight/flight_support.h"
#include "lessons/modLessons.h"
#include "shell/modMain.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kHourOfSteps = 921600;  // 3600 s at 256 steps a second

std::int64_t SoakSteps() {
  const char* v = std::getenv("KORVEL_SOAK_STEPS");
  if (v && *v) {
    const long long n = std::atoll(v);
    if (n > 0) return n;
  }
  return kHourOfSteps;
}

// The first non-finite value of the aircraft's state and the camera, or null.
const char* NonFiniteField(const cAP& ap) {
  struct Field {
    const char* name;
    const float* values;
    int count;
  };
  const Field fields[] = {
      {"position", &ap.position.x, 3},
      {"velocity", &ap.velocity.x, 3},
      {"forward", &ap.forward.x, 3},
      {"up", &ap.up.x, 3},
      {"right", &ap.right.x, 3},
      {"speed", &ap.speed, 1},
      {"rollRate", &ap.rollRate, 1},
      {"pitchRate", &ap.pitchRate, 1},
      {"yawRate", &ap.yawRate, 1},
      {"forwardSpeed", &ap.forwardSpeed, 1},
      {"sideSpeed", &ap.sideSpeed, 1},
      {"upSpeed", &ap.upSpeed, 1},
      {"lightLevel", &ap.lightLevel, 1},
      {"thrust", &ap.thrust, 1},
      {"turbineSpeed", &ap.turbineSpeed, 1},
      {"roarLevel", &ap.roarLevel, 1},
      {"elevator", &ap.elevator, 1},
      {"aileron", &ap.aileron, 1},
      {"flap", &ap.flap, 1},
      {"world", &ap.world.m[0][0], 16},
      {"partMatrixRl", &ap.partMatrixRl.m[0][0], 16},
      {"partMatrixRr", &ap.partMatrixRr.m[0][0], 16},
      {"partMatrixEl", &ap.partMatrixEl.m[0][0], 16},
      {"partMatrixEr", &ap.partMatrixEr.m[0][0], 16},
      {"partMatrixZl", &ap.partMatrixZl.m[0][0], 16},
      {"partMatrixZr", &ap.partMatrixZr.m[0][0], 16},
      {"CameraPosition", &CameraPosition.x, 3},
      {"CameraVelocity", &CameraVelocity.x, 3},
      {"CameraUp", &CameraUp.x, 3},
      {"ViewMatrix", &ViewMatrix.m[0][0], 16},
  };
  for (const Field& f : fields)
    for (int i = 0; i < f.count; ++i)
      if (!std::isfinite(f.values[i])) return f.name;
  return nullptr;
}

// The keys the pilot holds (flight controls) and taps (engine, elevator swap, reset, menu).
constexpr int kHeldKeys[] = {vk::Up, vk::Down, vk::Left, vk::Right, vk::Home, vk::End};
constexpr int kTappedKeys[] = {vk::Key1, vk::Key2, vk::Key3, vk::Key0, vk::KeyI, vk::Return, vk::Escape};

// A player at the keyboard: mostly random presses and releases, and now and then a take-off of
// the kind the first lesson teaches (starter, engine, full power, flaps down, nose up once fast),
// so that the climb checkpoints get passed among the crashes.
class RandomPilot {
 public:
  RandomPilot(std::uint32_t seed, std::int32_t mode) : random_(seed), mode_(mode) {}

  void Control() {
    if (LessonMode != mode_) {
      ReturnToFlight();
      return;
    }
    if (stepsLeft_-- <= 0) NextSegment();
    if (takingOff_)
      TakeOff();
    else
      Mash();
  }

  std::int64_t takeOffs = 0;

 private:
  void ReleaseAll() {
    for (int k : kHeldKeys) KeyState[k] = 0;
  }
  // Back from a panel the way a player would: Enter on the briefing, Enter (or F1) on the welcome.
  void ReturnToFlight() {
    ReleaseAll();
    if (LessonMode == Welcome)
      KeyState[mode_ == FreeFlight ? vk::F1 : vk::Return] = 1;
    else if (LessonMode == Briefing)
      KeyState[vk::Return] = 1;
  }
  void NextSegment() {
    ReleaseAll();
    // One segment in five is a take-off of up to 60 s; the others are 2 to 30 s of mashing.
    takingOff_ = random_() % 5 == 0;
    if (takingOff_) {
      ++takeOffs;
      stepsLeft_ = 60 * 256;
      KeyState[vk::Return] = 1;  // back to the start of the runway
    } else {
      stepsLeft_ = 512 + static_cast<std::int64_t>(random_() % (28 * 256));
    }
  }
  void Mash() {
    const std::uint32_t r = random_();
    // A held key changes about four times a second; a tap comes about every two seconds, Esc and
    // Enter much more rarely.
    if (r % 64 == 0) {
      const int k = kHeldKeys[(r >> 8) % std::size(kHeldKeys)];
      KeyState[k] = KeyState[k] ? 0 : 1;
    }
    if ((r >> 16) % 512 == 0) {
      const int k = kTappedKeys[(r >> 25) % std::size(kTappedKeys)];
      if ((k != vk::Escape && k != vk::Return) || random_() % 16 == 0) KeyState[k] = 1;
    }
  }
  void TakeOff() {
    const cAP& ap = AP();
    if (ap.crashed) return;
    if (ap.engineMode < EngineNormal)
      KeyState[ap.turbineSpeed >= 10000.0f ? vk::Key2 : vk::Key1] = 1;
    else if (ap.engineMode == EngineNormal)
      KeyState[vk::Key3] = 1;
    KeyState[vk::End] = ap.flap > -0.66f ? 1 : 0;
    // Nose up once the wing nearly carries the aircraft, toward a gentle climb.
    const float pitch = ap.forward.y;
    // Down moves the elevators by -ElevatorSign, and a positive move raises the nose.
    const int noseUp = ElevatorSign < 0 ? vk::Down : vk::Up;
    const int noseDown = ElevatorSign < 0 ? vk::Up : vk::Down;
    const bool rotate = ap.forwardSpeed > 0.028f;
    KeyState[noseUp] = rotate && pitch < 0.12f ? 1 : 0;
    KeyState[noseDown] = rotate && pitch > 0.25f ? 1 : 0;
    // Wings level.
    KeyState[vk::Left] = ap.right.y < -0.05f ? 1 : 0;
    KeyState[vk::Right] = ap.right.y > 0.05f ? 1 : 0;
  }

  std::mt19937 random_;
  std::int32_t mode_;
  std::int64_t stepsLeft_ = 0;
  bool takingOff_ = false;
};

class FlightSoak : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int w = 0, h = 0, n = 0;
    const std::string land = std::string(KORVEL_PROGRAM_DIR) + "/data/land.lemsa";
    stbi_uc* pixels = stbi_load(land.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr) << "cannot decode " << land;
    ASSERT_EQ(w, cLandScape::Size);
    ASSERT_EQ(h, cLandScape::Size);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = pixels[i * 4 + 3];
    stbi_image_free(pixels);
    Land().FillHeightsFromAlpha(alpha.data());
  }

  void SetUp() override {
    char pattern[] = "/tmp/korvel-soak-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fs::copy_file(fs::path(KORVEL_PROGRAM_DIR) / "lemsa.nls", folder_ / "lemsa.nls");
    SetProgramFolder(folder_);
    char program[] = "Korvel";
    char* argv[] = {program, nullptr};
    SetCommandLine(1, argv);
    flight_test::SetHomeAirport();
    ASSERT_TRUE(LoadMissionPack());
    ASSERT_GT(LessonCount, 0);
    CreateAP(cAP::Graphics::None);
    ConnectModules();      // as StartUp: crashes restart the course, panels reach the cockpit
    ElevatorSign = -1.0f;  // as the program starts (I not pressed)
  }
  void TearDown() override {
    ClearKeys();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  struct Outcome {
    std::int64_t stepsRun = 0;
    std::int64_t crashes = 0;
    std::int64_t checkpointsPassed = 0;  // checkpoint or lesson advances
    std::int64_t takeOffs = 0;
    float highest = -1e9f;
  };

  Outcome Fly(std::int32_t mode, std::uint32_t seed) {
    Outcome o;
    LessonIndex = 0;
    SetLessonMode(mode);
    RandomPilot pilot(seed, mode);
    const std::int64_t steps = SoakSteps();
    std::int32_t lesson = LessonIndex, checkpoint = CheckpointIndex;
    bool wasCrashed = false;
    for (std::int64_t s = 0; s < steps; ++s) {
      pilot.Control();
      LessonStep();
      const cAP& ap = AP();
      if (const char* bad = NonFiniteField(ap)) {
        ADD_FAILURE() << bad << " is not finite at step " << s << " (mode " << mode << ", lesson "
                      << LessonIndex << ", checkpoint " << CheckpointIndex << ")";
        break;
      }
      if (LessonIndex > lesson || (LessonIndex == lesson && CheckpointIndex > checkpoint))
        ++o.checkpointsPassed;
      lesson = LessonIndex;
      checkpoint = CheckpointIndex;
      if (ap.crashed && !wasCrashed) ++o.crashes;
      wasCrashed = ap.crashed != 0;
      o.highest = std::max(o.highest, ap.position.y);
      o.stepsRun = s + 1;
    }
    o.takeOffs = pilot.takeOffs;
    return o;
  }

  fs::path folder_;
};

TEST_F(FlightSoak, FreeFlightStaysFiniteThroughAnHourOfRandomKeys) {
  const Outcome o = Fly(FreeFlight, 12345u);
  EXPECT_EQ(o.stepsRun, SoakSteps());
  EXPECT_EQ(LessonMode, FreeFlight);
  // The pilot flew and crashed: the hour was not spent standing still.
  EXPECT_GT(o.highest, 5.0f);
  EXPECT_GT(o.crashes, 0);
  RecordProperty("crashes", std::to_string(o.crashes));
  std::printf("free flight: %lld steps, %lld crashes, %lld take-offs, highest %.1f\n",
              static_cast<long long>(o.stepsRun), static_cast<long long>(o.crashes),
              static_cast<long long>(o.takeOffs), o.highest);
}

TEST_F(FlightSoak, FlightStaysFiniteAndStillPassesCheckpoints) {
  const Outcome o = Fly(Flight, 67890u);
  EXPECT_EQ(o.stepsRun, SoakSteps());
  EXPECT_GE(o.checkpointsPassed, 1) << "no checkpoint or lesson was passed in " << o.stepsRun << " steps ("
                                    << o.takeOffs << " take-offs, highest " << o.highest << ")";
  EXPECT_GE(LessonIndex, 0);
  EXPECT_LE(LessonIndex, LessonCount);
  std::printf("flight: %lld steps, %lld crashes, %lld checkpoints passed, %lld take-offs, lesson %d\n",
              static_cast<long long>(o.stepsRun), static_cast<long long>(o.crashes),
              static_cast<long long>(o.checkpointsPassed), static_cast<long long>(o.takeOffs), LessonIndex);
}

}  // namespace
