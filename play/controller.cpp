#include "play/controller.h"

#include <cmath>
#include <vector>

#include "aircraft/cAP.h"
#include "base/modCtrl.h"

namespace play {
namespace {

constexpr double KeyStep = 0.005;   // what one call of a Move function with amount 1 moves
constexpr double KeyRate = 0.0025;  // a held key's net movement per step, its centring included
constexpr double Limit = 0.5;       // aileron and elevator deflection, radians either way

struct Device {
  SDL_JoystickID id = -1;
  SDL_GameController* controller = nullptr;  // with a mapping
  SDL_Joystick* joystick = nullptr;          // without one
};

std::vector<Device> devices;
bool started = false;

// The held values between two readings.
std::int8_t held_forward = 0, held_right = 0;
std::uint8_t held_throttle = 0;

// Buttons and the keys they press. Pause is P's, handled by the caller.
constexpr int PauseKey = -2;
struct ButtonKey {
  int button;
  int key;
};
constexpr ButtonKey ControllerButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, vk::Key1},
    {SDL_CONTROLLER_BUTTON_B, vk::Key2},
    {SDL_CONTROLLER_BUTTON_Y, vk::Key3},
    {SDL_CONTROLLER_BUTTON_X, vk::Key0},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, vk::Home},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, vk::End},
    {SDL_CONTROLLER_BUTTON_BACK, vk::KeyI},
    {SDL_CONTROLLER_BUTTON_START, PauseKey},
};
constexpr ButtonKey JoystickButtons[] = {
    {0, vk::Key1}, {1, vk::Key2}, {2, vk::Key3}, {3, vk::Key0},
    {4, vk::Home}, {5, vk::End},  {6, vk::KeyI}, {7, PauseKey},
};

template <std::size_t N>
int KeyFor(const ButtonKey (&table)[N], int button) {
  for (const ButtonKey& b : table)
    if (b.button == button) return b.key;
  return -1;
}

Device* Find(SDL_JoystickID id) {
  for (Device& d : devices)
    if (d.id == id) return &d;
  return nullptr;
}

void Open(int index) {
  Device d;
  if (SDL_IsGameController(index)) {
    d.controller = SDL_GameControllerOpen(index);
    if (!d.controller) return;
    d.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(d.controller));
  } else {
    d.joystick = SDL_JoystickOpen(index);
    if (!d.joystick) return;
    d.id = SDL_JoystickInstanceID(d.joystick);
  }
  if (Find(d.id)) {  // already open (the start-up scan and its added event)
    if (d.controller) SDL_GameControllerClose(d.controller);
    if (d.joystick) SDL_JoystickClose(d.joystick);
    return;
  }
  devices.push_back(d);
}

void Close(SDL_JoystickID id) {
  for (auto it = devices.begin(); it != devices.end(); ++it) {
    if (it->id != id) continue;
    if (it->controller) SDL_GameControllerClose(it->controller);
    if (it->joystick) SDL_JoystickClose(it->joystick);
    devices.erase(it);
    return;
  }
}

ControllerEvent PressKey(int key, bool down) {
  if (key == PauseKey) return down ? ControllerEvent::PausePressed : ControllerEvent::Handled;
  if (key < 0) return ControllerEvent::Handled;
  if (down) {
    KeyDown(key);
  } else {
    KeyUp(key);
  }
  return ControllerEvent::Handled;
}

}  // namespace

void StartControllers() {
  if (!started) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    started = true;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i);
}

void StopControllers() {
  while (!devices.empty()) Close(devices.front().id);
  if (started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started = false;
  held_forward = held_right = 0;
  held_throttle = 0;
}

int OpenControllers() { return static_cast<int>(devices.size()); }

ControllerEvent HandleControllerEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_JOYDEVICEADDED:
      if (started) Open(e.jdevice.which);
      return ControllerEvent::Handled;
    case SDL_JOYDEVICEREMOVED:
      Close(e.jdevice.which);
      return ControllerEvent::Handled;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMAPPED:
      return ControllerEvent::Handled;  // seen as joystick devices above
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (!Find(e.cbutton.which)) return ControllerEvent::Handled;
      return PressKey(KeyFor(ControllerButtons, e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      // A mapped controller's buttons arrive as controller buttons as well.
      const Device* d = Find(e.jbutton.which);
      if (!d || d->controller) return ControllerEvent::Handled;
      return PressKey(KeyFor(JoystickButtons, e.jbutton.button), e.type == SDL_JOYBUTTONDOWN);
    }
    case SDL_CONTROLLERAXISMOTION:
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBALLMOTION:
      return ControllerEvent::Handled;  // axes are read when a step needs them
    default:
      return ControllerEvent::NotOurs;
  }
}

std::int8_t StickLevel(std::int32_t raw, std::int8_t previous) {
  const double v = raw / 32767.0;
  const double a = std::fabs(v);
  double level = 0.0;
  if (a > DeadZone) level = std::copysign(std::fmin((a - DeadZone) / (1.0 - DeadZone), 1.0), v) * 127.0;
  // A stick resting between two levels does not flicker between them.
  if (std::fabs(level - previous) < 0.75) return previous;
  return static_cast<std::int8_t>(std::lround(level));
}

std::uint8_t ThrottleZone(double position, std::uint8_t previous) {
  if (position > 0.55) return ThrottleHigh;
  if (position < 0.45) return ThrottleLow;
  return previous ? previous : ThrottleLow;
}

void ReadController(StepInput* input, std::uint64_t step) {
  if (devices.empty()) return;
  const Device& d = devices.front();
  if (step % ReadEverySteps == 0) {
    std::int32_t x = 0, y = 0;
    double throttle = -1.0;
    if (d.controller) {
      x = SDL_GameControllerGetAxis(d.controller, SDL_CONTROLLER_AXIS_LEFTX);
      y = SDL_GameControllerGetAxis(d.controller, SDL_CONTROLLER_AXIS_LEFTY);
      if (SDL_GameControllerHasAxis(d.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT))
        throttle = SDL_GameControllerGetAxis(d.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) / 32767.0;
    } else {
      const int axes = SDL_JoystickNumAxes(d.joystick);
      if (axes >= 1) x = SDL_JoystickGetAxis(d.joystick, 0);
      if (axes >= 2) y = SDL_JoystickGetAxis(d.joystick, 1);
      // A joystick's throttle lever: pushed forward (the axis' low end) is full power.
      if (axes >= 3) throttle = (32767.0 - SDL_JoystickGetAxis(d.joystick, 2)) / 65535.0;
    }
    // SDL's y grows toward the player; pushing the stick away is forward.
    held_forward = StickLevel(-y, held_forward);
    held_right = StickLevel(x, held_right);
    held_throttle = throttle < 0.0 ? 0 : ThrottleZone(throttle, held_throttle);
  }
  input->elevator = held_forward;
  input->aileron = held_right;
  input->flags = static_cast<std::uint8_t>(StickActive | held_throttle);
}

float StickAmount(float deflection, float wanted) {
  const double e0 = deflection;
  const double next = e0 + std::fmax(-KeyRate, std::fmin(KeyRate, static_cast<double>(wanted) - e0));
  // The centring that follows moves the surface back by half a key's step toward the middle.
  const double beforeCentring = next > 0.0 ? next + KeyRate : (next < 0.0 ? next - KeyRate : 0.0);
  const double amount = (beforeCentring - e0) / KeyStep;
  return static_cast<float>(std::fmax(-1.0, std::fmin(1.0, amount)));
}

void SteerAircraft(cAP& ap, const StepInput& in, std::uint8_t before) {
  auto held = [&in](int key) {
    for (int i = 0; i < RecordedKeyCount; ++i)
      if (RecordedKeys[i] == key) return (in.keys >> i & 1) != 0;
    return false;
  };
  if (in.flags & StickActive) {
    if (!held(vk::Up) && !held(vk::Down)) {
      // Forward is the Up key's way, so the swap of the two keys swaps the stick as well.
      const double wanted = in.elevator / 127.0 * Limit * static_cast<double>(ElevatorSign);
      const float amount = StickAmount(ap.elevator, static_cast<float>(wanted));
      if (amount != 0.0f) ap.MoveElevators(amount);
    }
    if (!held(vk::Left) && !held(vk::Right)) {
      const float amount = StickAmount(ap.aileron, static_cast<float>(in.aileron / 127.0 * Limit));
      if (amount != 0.0f) ap.MoveAilerons(amount);
    }
  }
  const std::uint8_t zone = in.flags & (ThrottleLow | ThrottleHigh);
  const std::uint8_t was = before & (ThrottleLow | ThrottleHigh);
  if (before == 0xFF || zone == was || zone == 0) return;
  // Full power and back on a running engine; starting and stopping it are the buttons' part.
  if (zone == ThrottleHigh && ap.engineMode == EngineNormal && ap.turbineSpeed >= 10000.0f)
    ap.SetEngineMode(EngineFull);
  if (zone == ThrottleLow && ap.engineMode == EngineFull) ap.SetEngineMode(EngineNormal);
}

}  // namespace play
