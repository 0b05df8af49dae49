#include "aircraft/cAP.h"

#include <cmath>
#include <memory>

#include "base/frame_state.h"
#include "base/modUtil.h"
#include "device/bridge.h"
#include "sound/modDS.h"
#include "world/cLandScape.h"

// Scalar expressions are evaluated in double from the single-precision fields and rounded once,
// when the result is stored in a field; vector work goes through the bridge's single-precision
// math. The same inputs therefore always give the same bits.

namespace {

// Sound levels are whole numbers; halves go to the even neighbour (the default rounding mode).
inline std::int32_t RoundToInt(double v) {
  const double r = std::nearbyint(v);
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (!(r < 2147483647.0)) return INT32_MAX;
  return static_cast<std::int32_t>(r);
}

inline double Sign(float v) { return v > 0.0f ? 1.0 : (v < 0.0f ? -1.0 : 0.0); }

inline float Clamp(double v, double lo, double hi) {
  if (v > hi) return static_cast<float>(hi);
  if (v < lo) return static_cast<float>(lo);
  return static_cast<float>(v);
}

// Rotates v in place by angle about the unit axis a.
inline void RotateAbout(D3DXVECTOR3* v, const D3DXVECTOR3& axis, float angle) {
  D3DXMATRIX m;
  ql::MatrixRotationAxis(&m, &axis, angle);
  ql::Vec3TransformNormal(v, v, &m);
}

// Rotates a and b by the same rotation; the axis is copied first, as it may be neither.
inline void RotatePair(D3DXVECTOR3* a, D3DXVECTOR3* b, const D3DXVECTOR3& axis, float angle) {
  D3DXMATRIX m;
  ql::MatrixRotationAxis(&m, &axis, angle);
  ql::Vec3TransformNormal(a, a, &m);
  ql::Vec3TransformNormal(b, b, &m);
}

// out = a + b * s
inline void AddScaled(D3DXVECTOR3* out, const D3DXVECTOR3& a, const D3DXVECTOR3& b, float s) {
  D3DXVECTOR3 t;
  ql::Vec3Scale(&t, &b, s);
  ql::Vec3Add(out, &a, &t);
}

// Hinge points and axes of the moving parts (model space; x right wing, z nose).
constexpr D3DXVECTOR3 ElevatorHinge{0.0f, 0.0f, -0.64f};
constexpr D3DXVECTOR3 WingHinge{0.0f, 0.03f, -0.057f};
constexpr D3DXVECTOR3 LeftAxis{1.0f, 0.0f, 0.3f};
constexpr D3DXVECTOR3 RightAxis{1.0f, 0.0f, -0.3f};

AircraftEvents events;

}  // namespace

void SetAircraftEvents(const AircraftEvents& e) { events = e; }

cAP::cAP(Graphics graphics) {
  if (graphics == Graphics::Load) {
    CreateGraphics();
    graphics_ = true;
  }
  Reset();
}

cAP::~cAP() {
  if (graphics_) ReleaseGraphics();
}

void cAP::Reset() {
  position = D3DXVECTOR3{static_cast<float>(AirportPos1.x + 62.0), static_cast<float>(AirportPos1.y + 0.14),
                         static_cast<float>(AirportPos1.z - 0.5)};
  velocity = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
  forward = D3DXVECTOR3{-1.0f, 0.0f, 0.0f};
  right = D3DXVECTOR3{0.0f, 0.0f, 1.0f};
  up = D3DXVECTOR3{0.0f, 1.0f, 0.0f};
  thrust = 0.0f;
  CameraVelocity = velocity;
  CameraPosition =
      D3DXVECTOR3{static_cast<float>(position.x + 1.4), static_cast<float>(position.y + 0.5), position.z};
  CameraUp = D3DXVECTOR3{0.0f, 1.0f, 0.0f};
  aileron = elevator = flap = 0.0f;
  pitchRate = yawRate = rollRate = 0.0f;
  SetEngineMode(EngineOff);
  MoveElevators(0.0f);
  MoveAilerons(0.0f);
  MoveFlaps(0.0f);
  crashed = 0;
  crashCountdown = 256;
  turbineSpeed = 0.0f;
  lightLevel = 1.0f;
}

void cAP::SetEngineMode(std::int32_t mode) {
  const std::int32_t m = mode & 3;
  // The engine runs only once the starter has the turbine turning fast enough.
  if (m >= EngineNormal && !(turbineSpeed >= 10000.0f)) {
    PlayBeep();
    return;
  }
  engineMode = m;
}

void cAP::HingeMatrix(D3DXMATRIX* out, const D3DXVECTOR3& axis, float angle, const D3DXVECTOR3& hinge) {
  D3DXVECTOR3 unit;
  ql::Vec3Normalize(&unit, &axis);
  D3DXQUATERNION q;
  ql::QuaternionRotationAxis(&q, &unit, angle);
  ql::MatrixAffineTransformation(out, 1.0f, &hinge, &q, nullptr);
}

void cAP::MoveElevators(float amount) {
  elevator = Clamp(static_cast<double>(elevator) + static_cast<double>(amount) * 0.005, -0.5, 0.5);
  HingeMatrix(&partMatrixRl, LeftAxis, elevator, ElevatorHinge);
  HingeMatrix(&partMatrixRr, RightAxis, elevator, ElevatorHinge);
}

void cAP::MoveAilerons(float amount) {
  aileron = Clamp(static_cast<double>(aileron) + static_cast<double>(amount) * 0.005, -0.5, 0.5);
  HingeMatrix(&partMatrixEl, LeftAxis, -aileron, WingHinge);
  HingeMatrix(&partMatrixEr, RightAxis, aileron, WingHinge);
}

void cAP::MoveFlaps(float amount) {
  flap = Clamp(static_cast<double>(flap) + static_cast<double>(amount) * 0.005, -0.66, 0.0);
  HingeMatrix(&partMatrixZl, LeftAxis, flap, WingHinge);
  HingeMatrix(&partMatrixZr, RightAxis, flap, WingHinge);
}

void cAP::CenterControls() {
  MoveElevators(static_cast<float>(-0.5 * Sign(elevator)));
  MoveAilerons(static_cast<float>(-0.5 * Sign(aileron)));
}

void cAP::Crash() {
  crashed = -1;
  if (events.crashed) events.crashed();
  PlayCrush();
  SetEngineMode(EngineOff);
}

void cAP::GetSpeed(float* out) const { *out = forwardSpeed; }
void cAP::GetPosition(D3DXVECTOR3* out) const { *out = position; }
void cAP::GetDirection(D3DXVECTOR3* out) const { *out = forward; }

void cAP::GetOrientation(D3DXMATRIX* out) const {
  const float r[3] = {right.x, right.y, right.z};
  const float u[3] = {CameraUp.x, CameraUp.y, CameraUp.z};
  const float f[3] = {forward.x, forward.y, forward.z};
  for (int i = 0; i < 3; ++i) {
    out->m[i][0] = r[i];
    out->m[i][1] = u[i];
    out->m[i][2] = f[i];
    out->m[i][3] = 0.0f;
  }
  out->m[3][0] = out->m[3][1] = out->m[3][2] = 0.0f;
  out->m[3][3] = 1.0f;
}

void cAP::UpdateEngine() {
  const double t = turbineSpeed;
  const double r = roarLevel;
  switch (engineMode) {
    case EngineOff:
      turbineSpeed = static_cast<float>(std::fmax(t * 0.993, 1000.0));
      roarLevel = static_cast<float>(0.98 * r);
      break;
    case EngineStarter:
      turbineSpeed = static_cast<float>(t * 0.997 + 36.0);
      roarLevel = static_cast<float>(0.98 * r);
      break;
    case EngineNormal:
      turbineSpeed = static_cast<float>(t * 0.998 + 50.0);
      roarLevel =
          static_cast<float>((static_cast<double>(turbineSpeed) + 432000.0) * 0.01666 * 0.02 + 0.98 * r);
      break;
    default:
      turbineSpeed = static_cast<float>(t * 0.999 + 48.0);
      roarLevel =
          static_cast<float>((static_cast<double>(turbineSpeed) + 432000.0) * 0.01666 * 0.02 + 0.98 * r);
      break;
  }
  const double tn = turbineSpeed;
  if (engineMode < EngineNormal) {
    thrust = static_cast<float>(0.99 * static_cast<double>(thrust));
  } else {
    // Thrust needs the turbine above 12000 and falls off with height.
    const double th = (tn - 12000.0) * 0.0000000007 * 80.0 / (static_cast<double>(position.y) + 80.0) +
                      0.9 * static_cast<double>(thrust);
    thrust = static_cast<float>(th < 0.0 ? 0.0 : th);
  }
  const std::int32_t turbineVolume = tn >= 1100.0 ? -1000 : RoundToInt((tn - 1000.0) * 80.0 - 9000.0);
  SetTurbineSound(turbineVolume, RoundToInt(tn));
  SetWindSound(RoundToInt(static_cast<double>(roarLevel) - 8000.0), 36000);
  std::int32_t air = RoundToInt(-1.0 / (static_cast<double>(speed) * 0.02 + 0.0001));
  if (air > -1200) air = -1200;
  SetAirSound(air, air + 8000);
}

double cAP::ProbeDepth(const ProbeTerm* terms, int count) const {
  // The terms are added in the order given, so every probe is rounded the same way each step.
  D3DXVECTOR3 p = position;
  for (int i = 0; i < count; ++i) {
    const D3DXVECTOR3& axis =
        terms[i].axis == Axis::Up ? up : (terms[i].axis == Axis::Right ? right : forward);
    AddScaled(&p, p, axis, terms[i].scale);
  }
  return static_cast<double>(p.y) - static_cast<double>(Land().GetHeight(p.x, p.z));
}

void cAP::GroundContact() {
  if (!crashed) {
    // Landing gear: two main wheels and the nose wheel.
    static constexpr ProbeTerm leftWheel[] = {
        {Axis::Up, -0.14f}, {Axis::Right, -0.2f}, {Axis::Forward, -0.1f}};
    static constexpr ProbeTerm rightWheel[] = {
        {Axis::Up, -0.14f}, {Axis::Right, 0.2f}, {Axis::Forward, -0.1f}};
    static constexpr ProbeTerm noseWheel[] = {{Axis::Up, -0.14f}, {Axis::Forward, 0.6f}};
    const double dL = ProbeDepth(leftWheel, 3);
    if (dL < 0.0) {
      pitchRate = static_cast<float>(pitchRate - 0.1 * dL);
      rollRate = static_cast<float>(rollRate + 0.1 * dL);
    }
    const double dR = ProbeDepth(rightWheel, 3);
    if (dR < 0.0) {
      pitchRate = static_cast<float>(pitchRate - 0.1 * dR);
      rollRate = static_cast<float>(rollRate - 0.1 * dR);
    }
    speed = ql::Vec3Length(&velocity);
    if (std::fmax(dL, dR) < 0.001 && speed > 0.0f) {
      // Rolling friction shortens the velocity without turning it.
      const double shorter = std::fmax(static_cast<double>(speed) - 0.000003, 0.0);
      ql::Vec3Scale(&velocity, &velocity, static_cast<float>(shorter / static_cast<double>(speed)));
    }
    const double dN = ProbeDepth(noseWheel, 2);
    if (dN < 0.0) pitchRate = static_cast<float>(pitchRate + 0.4 * dN);
    const double p = std::fmin(std::fmin(dL, dR), std::fmin(dN, 0.0));
    if (p < 0.0) {
      position.y = static_cast<float>(position.y - p);  // the deepest wheel onto the ground
      if (velocity.y < 0.0f) {
        const double k = -500000.0 * static_cast<double>(velocity.y) - 2200.0;
        if (k > 500.0) {
          Crash();
        } else {
          velocity.y = static_cast<float>(-0.5 * static_cast<double>(velocity.y));  // the wheels bounce
        }
        if (k > 0.0) {
          PlayKick(0);
        } else if (k > -2000.0) {
          PlayKick(RoundToInt(k));
        }
      }
    }
  }

  // Airframe: any contact with the ground is a crash, sinking or not.
  struct AirframeProbe {
    ProbeTerm terms[2];
    int count;
    int kind;  // 0 left tip, 1 right tip, 2 nose, 3 tail
  };
  static constexpr AirframeProbe probes[] = {
      {{{Axis::Right, -0.7f}, {Axis::Forward, -0.2f}}, 2, 0},    // left wing tip
      {{{Axis::Right, 0.7f}, {Axis::Forward, -0.2f}}, 2, 1},     // right wing tip
      {{{Axis::Forward, 0.85f}, {Axis::Forward, 0.0f}}, 1, 2},   // nose
      {{{Axis::Forward, -0.85f}, {Axis::Up, 0.27f}}, 2, 3},      // fin top
      {{{Axis::Forward, -0.85f}, {Axis::Right, 0.33f}}, 2, 3},   // tail, right
      {{{Axis::Forward, -0.85f}, {Axis::Right, -0.33f}}, 2, 3},  // tail, left
  };
  for (const AirframeProbe& pr : probes) {
    const double d = ProbeDepth(pr.terms, pr.count);
    if (!(d < 0.0)) continue;
    position.y = static_cast<float>(position.y - d);
    const double yr = yawRate, rr = rollRate, pt = pitchRate;
    switch (pr.kind) {
      case 0:
        yawRate = static_cast<float>(-0.4 * forwardSpeed + 0.9 * yr);
        rollRate = static_cast<float>(0.4 * upSpeed + 0.9 * rr);
        break;
      case 1:
        yawRate = static_cast<float>(0.4 * forwardSpeed + 0.9 * yr);
        rollRate = static_cast<float>(-0.4 * upSpeed + 0.9 * rr);
        break;
      case 2:
        yawRate = static_cast<float>(-0.4 * sideSpeed + 0.9 * yr);
        pitchRate = static_cast<float>(0.4 * upSpeed + 0.9 * pt);
        break;
      default:
        yawRate = static_cast<float>(0.4 * sideSpeed + 0.9 * yr);
        pitchRate = static_cast<float>(-0.4 * upSpeed + 0.9 * pt);
        break;
    }
    if (velocity.y < 0.0f) velocity.y = static_cast<float>(-0.2 * static_cast<double>(velocity.y));
    Crash();
  }
}

void cAP::Step() {
  UpdateEngine();
  if (crashed) {
    thrust = 0.0f;
    crashCountdown = crashCountdown - 1;
    if (crashCountdown < 0) Reset();
  }
  ql::Vec3Add(&position, &position, &velocity);
  velocity.y = static_cast<float>(static_cast<double>(velocity.y) - 0.00003);

  const double f = ql::Vec3Dot(&velocity, &forward);
  const double s = ql::Vec3Dot(&velocity, &right);
  const double u = ql::Vec3Dot(&velocity, &up);
  forwardSpeed = static_cast<float>((0.99985 + 0.00025 * flap) * f + (0.1 - f) * thrust);
  const double F = forwardSpeed;
  double lift = F * 0.0005 * (1.0 - flap);
  if (lift < 0.0) lift = 0.0;
  if (lift > 0.00004) lift = 0.00004;
  upSpeed = static_cast<float>(lift + 0.998 * u);
  sideSpeed = static_cast<float>(0.9993 * s);
  yawRate = static_cast<float>(0.993 * yawRate + 0.01 * sideSpeed - 0.003 * rollRate);
  pitchRate = static_cast<float>((F * elevator * -0.003 + pitchRate) * 0.99);
  const double R = rollRate + F * aileron * -0.005;
  rollRate = static_cast<float>((NextRandom() - 0.5) * F * 0.0001 + 0.99 * R);

  // Keep the basis orthonormal.
  ql::Vec3Normalize(&forward, &forward);
  ql::Vec3Cross(&right, &up, &forward);
  ql::Vec3Normalize(&right, &right);
  ql::Vec3Cross(&up, &forward, &right);

  D3DXVECTOR3 v;
  ql::Vec3Scale(&v, &up, upSpeed);
  AddScaled(&v, v, forward, forwardSpeed);
  AddScaled(&velocity, v, right, sideSpeed);

  // The flight path follows the nose: a rising nose turns the velocity up, limited per step.
  if (pitchRate < 0.0f) RotateAbout(&velocity, right, static_cast<float>(std::fmax(0.7 * pitchRate, -0.002)));
  RotateAbout(&velocity, up, static_cast<float>(0.3 * yawRate));

  GroundContact();
  if (events.instruments) events.instruments(forwardSpeed, thrust, forward.y, right.y);

  // Attitude: pitch about right, then yaw about the new up, then roll about the new forward.
  RotatePair(&forward, &up, right, pitchRate);
  RotatePair(&right, &forward, up, yawRate);
  RotatePair(&up, &right, forward, rollRate);

  // Chase camera: a damped spring toward a point behind and above the aircraft.
  D3DXVECTOR3 target;
  AddScaled(&target, position, forward, -1.4f);
  target.y = static_cast<float>(target.y + 0.25);
  AddScaled(&target, target, up, 0.25f);
  D3DXVECTOR3 toTarget;
  ql::Vec3Subtract(&toTarget, &target, &CameraPosition);
  ql::Vec3Scale(&CameraVelocity, &CameraVelocity, 0.975f);
  AddScaled(&CameraVelocity, CameraVelocity, toTarget, 0.0008f);
  ql::Vec3Add(&CameraPosition, &CameraPosition, &CameraVelocity);
  AddScaled(&CameraUp, CameraUp, up, 0.02f);
  ql::Vec3Normalize(&CameraUp, &CameraUp);
  ql::MatrixLookAtLH(&ViewMatrix, &CameraPosition, &position, &CameraUp);

  D3DXVECTOR3 ahead;
  ql::Vec3Add(&ahead, &position, &forward);
  D3DXMATRIX view;
  ql::MatrixLookAtLH(&view, &position, &ahead, &up);
  ql::MatrixInverse(&world, nullptr, &view);

  lightLevel = static_cast<float>(0.97 * lightLevel + 0.03 * Land().IsLit(position));
  const double L = lightLevel;
  sunColour = D3DXCOLOR{static_cast<float>(0.9 * L), lightLevel, static_cast<float>(0.7 * L), 0.2f};
  ambientColour = D3DXCOLOR{0.3f, 0.3f, 0.3f, 0.0f};
  highlightColour =
      D3DXCOLOR{static_cast<float>(0.5 * L), static_cast<float>(0.7 * L), static_cast<float>(0.7 * L), 1.0f};
}

namespace {
std::unique_ptr<cAP> g_ap;
}

cAP& CreateAP(cAP::Graphics graphics) {
  if (!g_ap) g_ap = std::make_unique<cAP>(graphics);
  return *g_ap;
}

cAP& AP() { return CreateAP(cAP::Graphics::Load); }

void ReleaseAP() { g_ap.reset(); }
