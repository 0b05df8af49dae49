#include "pilot/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modCtrl.h"
#include "device/bridge.h"
#include "lessons/modLessons.h"
#include "world/cLandScape.h"

namespace pilot {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double WorldSize = 2048.0;
constexpr double WheelDrop = 0.14;  // the wheels hang this far below the aircraft's position
constexpr double GlideSlope = 0.065;
// The final of a learner who comes in too low: about two thirds of a degree.
constexpr double LowSlope = 0.012;
// Turning: the bank limit, the share of the wanted turn rate pulled with the elevator in a bank, and
// the gain from track error to bank on the approach (the turn answers slowly, so it must be firm).
constexpr double MaxBank = 1.0;
constexpr double TurnPull = 0.5;
constexpr double ApproachGain = 4.0;
// Touch-and-go: full power over the point with some flap, then a half loop back to the raised point.
constexpr double TouchSpeed = 0.056;
constexpr double TouchFlaps = -0.4;
// The pull begins this many units before the point, and holds this elevator deflection.
constexpr double PrePull = 5.0;
constexpr double LoopElevator = 0.21;
// Terrain far ahead: the climb gradient counted on (full power manages a little more, less high
// up where the thrust falls off) and the height kept over the highest ground.
constexpr double ClimbGradient = 0.045;
constexpr double ClimbMargin = 8.0;
// About the tightest level turn at the usual bank limit.
constexpr double TurnRadius = 20.0;
// From the aim point to the stop: the float in the flare, then the roll with the engine off and
// full flaps from about 0.03 units per step.
constexpr double RollOutDistance = 85.0;
// The landing. Lift grows with the speed alone and outweighs the aircraft above about 0.036 units per
// step with full flaps: faster than that the nose must point down to sink at all, and a touchdown
// bounces away. So on the final the engine goes off where gliding down the path (which slows the
// aircraft by about GlideSlowing per unit) brings it to FlareSpeed by the flare, and the flare, from
// at most FlareHeight, holds the sink to TouchdownSink plus FlareSinkPerUnit for each unit of height,
// the nose rising as the speed bleeds away (never above MaxFlarePitch, short of the tail).
constexpr double FlareSpeed = 0.032;
constexpr double GlideSlowing = 0.0002;
constexpr double LeastFinalSpeed = 0.029;  // slower on the final: power on again (about 52 m/s)
constexpr double FlareHeight = 1.5;
constexpr double TouchdownSink = 0.0001;
constexpr double FlareSinkPerUnit = 0.0025;
constexpr double MaxFlarePitch = 0.12;

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

double WrapAngle(double a) {
  while (a > Pi) a -= 2 * Pi;
  while (a < -Pi) a += 2 * Pi;
  return a;
}

// Signed difference on the repeating world, in [-1024, 1024).
double WrapDelta(double d) {
  d = std::fmod(d + WorldSize / 2, WorldSize);
  if (d < 0) d += WorldSize;
  return d - WorldSize / 2;
}

double Ground(double x, double z) { return Land().GetHeight(static_cast<float>(x), static_cast<float>(z)); }

const cAP& Aircraft() { return AP(); }

// Height of the wheels above the ground under the aircraft.
double WheelHeight() {
  const cAP& ap = Aircraft();
  return ap.position.y - WheelDrop - Ground(ap.position.x, ap.position.z);
}

// Height above the ground of the lowest of the three wheels, from the aircraft's attitude.
double LowestWheel() {
  const cAP& ap = Aircraft();
  const D3DXVECTOR3 &p = ap.position, &u = ap.up, &r = ap.right, &f = ap.forward;
  double lowest = 1e9;
  const double wheels[3][3] = {{-0.14, -0.2, -0.1}, {-0.14, 0.2, -0.1}, {-0.14, 0.0, 0.6}};
  for (const auto& w : wheels) {
    const double x = p.x + w[0] * u.x + w[1] * r.x + w[2] * f.x;
    const double y = p.y + w[0] * u.y + w[1] * r.y + w[2] * f.y;
    const double z = p.z + w[0] * u.z + w[1] * r.z + w[2] * f.z;
    lowest = std::min(lowest, y - Ground(x, z));
  }
  return lowest;
}

void Press(int key, bool down) { KeyState[key] = down ? -1 : 0; }

// The deflection one step later, for a key moving it by `push` (0 for none): the command and then
// the return toward neutral that runs in every step.
double NextDeflection(double now, double push) {
  double v = Clamp(now + push * 0.005, -0.5, 0.5);
  const double sign = v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
  return Clamp(v - 0.5 * sign * 0.005, -0.5, 0.5);
}

// Of "key for -1", "no key" and "key for +1", the one that brings the deflection closest to wanted.
int ChooseKey(double now, double wanted) {
  const double minus = std::fabs(NextDeflection(now, -1) - wanted);
  const double none = std::fabs(NextDeflection(now, 0) - wanted);
  const double plus = std::fabs(NextDeflection(now, 1) - wanted);
  if (none <= minus && none <= plus) return 0;
  return plus < minus ? 1 : -1;
}

}  // namespace

bool TextTellsLevelFlight(const std::vector<std::string>& text) {
  // "a constant altitude" and "to keep your altitude"
  for (const std::string& line : text)
    if (line.find("ارتفاع ثابت") != std::string::npos || line.find("على ارتفاعك") != std::string::npos)
      return true;
  return false;
}

Runway HomeRunway() { return {{444.0f, 2.5490196f, 999.5f}, {316.0f, 2.5490196f, 999.5f}}; }
Runway SecondRunway() { return {{-1920.5f, 5.0980392f, 976.0f}, {-1920.5f, 5.0980392f, 1104.0f}}; }

Autopilot::Autopilot() = default;

void Autopilot::SetDestination(const Runway& runway) {
  haveDestination_ = true;
  destination_ = runway;
}

std::string Autopilot::Describe() const {
  static const char* const names[] = {"menu",  "take-off", "cruise",     "approach",
                                      "flare", "rollout",  "touch climb"};
  const cAP& ap = Aircraft();
  char text[700];
  std::snprintf(text, sizeof text,
                "phase %s%s%s, step %lld, lesson %d checkpoint %d kind %d; aircraft at (%.2f, %.2f, %.2f), "
                "ground %.2f, "
                "forward speed %.4f, velocity.y %.4f, forward (%.3f, %.3f, %.3f), engine %d, flap %.2f",
                names[static_cast<int>(phase_)], note_.empty() ? "" : ": ", note_.c_str(),
                static_cast<long long>(step_), LessonIndex, CheckpointIndex, GetCheckpointKind(),
                ap.position.x, ap.position.y, ap.position.z, Ground(ap.position.x, ap.position.z),
                ap.forwardSpeed, ap.velocity.y, ap.forward.x, ap.forward.y, ap.forward.z, ap.engineMode,
                ap.flap);
  return text;
}

Autopilot::Target Autopilot::CurrentTarget() const {
  Target t;
  if (LessonMode == FreeFlight) {
    if (haveDestination_) {
      t.kind = Stop;
      ql::Vec3Lerp(&t.position, &destination_.from, &destination_.to, 0.5f);
      t.valid = true;
    }
    return t;
  }
  t.kind = GetCheckpointKind();
  t.valid = GetCheckpoint(&t.position) || t.kind == Climb;
  return t;
}

void Autopilot::ResetFlight() {
  phase_ = Phase::TakeOff;
  climbIntegral_ = 0.0;
  approachSet_ = false;
  powerOff_ = false;
  note_.clear();
  for (int key :
       {vk::Up, vk::Down, vk::Left, vk::Right, vk::Home, vk::End, vk::Key0, vk::Key1, vk::Key2, vk::Key3})
    Press(key, false);
}

void Autopilot::Control() {
  ++step_;
  turnRateWanted_ = 0.0;
  if (LessonMode == Welcome || LessonMode == Briefing) {
    // A panel: read it, press Enter (or F1 on the welcome panel for a free flight).
    ResetFlight();
    phase_ = Phase::Menu;
    // The briefing is read before the flight: it may ask for one altitude throughout.
    holdLevel_ = asTold_ && LessonMode == Briefing && LessonIndex >= 0 && LessonIndex < LessonCount &&
                 TextTellsLevelFlight(Lessons[static_cast<std::size_t>(LessonIndex)].text);
    levelSet_ = false;
    const bool free = haveDestination_ && LessonMode == Welcome;
    Press(free ? vk::F1 : vk::Return, true);
    return;
  }
  Press(vk::Return, false);  // Enter in flight would put the aircraft back at the start
  const cAP& ap = Aircraft();
  if (ap.crashed) {
    note_ = "crashed";
    return;
  }
  if (phase_ == Phase::Menu) ResetFlight();

  const Target target = CurrentTarget();
  if (target.kind != lastKind_ || CheckpointIndex != lastCheckpoint_ || LessonIndex != lastLesson_) {
    // A new checkpoint: a new approach plan.
    if (target.kind != TouchClimb) approachSet_ = false;
    extending_ = false;
    lineSet_ = false;
    lastKind_ = target.kind;
    lastCheckpoint_ = CheckpointIndex;
    lastLesson_ = LessonIndex;
  }
  onGround_ = LowestWheel() < 0.02;
  if (!target.valid) {
    // Nothing to fly to: hold wings level and climb clear of the ground.
    phase_ = Phase::Cruise;
    HoldBank(0.0);
    HoldVerticalSpeed(SafeHeight(60, 8) > ap.position.y ? 0.003 : 0.0);
    return;
  }
  Fly(target);
}

void Autopilot::Fly(const Target& target) {
  const cAP& ap = Aircraft();
  const bool stopHere = target.kind == Stop;
  // On the ground and slow: take off again, unless this is where the aircraft is meant to stop.
  const double toTarget = std::hypot(target.position.x - ap.position.x, target.position.z - ap.position.z);
  if (phase_ != Phase::TakeOff && onGround_ && ap.forwardSpeed < 0.02 && !stopHere) phase_ = Phase::TakeOff;
  if (phase_ != Phase::TakeOff && onGround_ && stopHere && ap.forwardSpeed < 0.0002 && toTarget > 60) {
    phase_ = Phase::TakeOff;
    approachSet_ = false;
  }
  if (phase_ == Phase::TakeOff) {
    FlyTakeOff();
    if (WheelHeight() > 3.0) phase_ = Phase::Cruise;
    return;
  }
  switch (target.kind) {
    case Climb: {
      note_ = "climbing out";
      SetEngine(EngineFull);
      SetFlaps(Clamp(1.0 - 0.064 / std::max<double>(ap.forwardSpeed, 0.03), -0.66, 0.0));
      const double track = std::atan2(ap.velocity.x, ap.velocity.z);
      HoldTrack(track, 0.3);
      const double wanted = std::max(16.0, SafeHeight(80, 8));
      HoldVerticalSpeed(Clamp(0.004 * (wanted - ap.position.y), -0.004, 0.004));
      phase_ = Phase::Cruise;
      break;
    }
    case Waypoint:
      if (holdLevel_ && !levelSet_) {
        levelSet_ = true;
        levelAltitude_ = target.position.y;
      }
      FlyToPoint(target.position, true);
      break;
    case Stop:
    case Touch: {
      Runway runway;
      if (!RunwayAt(target.position, &runway)) {
        // A field without a strip: land along the line from the aircraft to the point.
        const cAP& a = Aircraft();
        D3DXVECTOR3 dir{target.position.x - a.position.x, 0, target.position.z - a.position.z};
        const float len = std::max(1.0f, std::sqrt(dir.x * dir.x + dir.z * dir.z));
        dir.x /= len;
        dir.z /= len;
        const float g = static_cast<float>(Ground(target.position.x, target.position.z));
        runway.from = {target.position.x - 40 * dir.x, g, target.position.z - 40 * dir.z};
        runway.to = {target.position.x + 40 * dir.x, g, target.position.z + 40 * dir.z};
      }
      FlyRunway(runway, target.position, target.kind == Touch, target.position);
      break;
    }
    case TouchClimb:
      FlyTouchClimb();
      break;
    default:
      note_ = "unknown checkpoint kind";
      HoldBank(0.0);
      HoldVerticalSpeed(0.0);
      break;
  }
}

void Autopilot::FlyTakeOff() {
  const cAP& ap = Aircraft();
  note_ = "take-off roll";
  if (ap.engineMode < EngineNormal) {
    SetEngine(ap.turbineSpeed >= 10000.0f ? EngineFull : EngineStarter);
  } else {
    SetEngine(EngineFull);
  }
  SetFlaps(-0.66);
  HoldBank(0.0);
  const double pitch = std::asin(Clamp(ap.forward.y, -1, 1));
  const double h = WheelHeight();
  if (h < 0.3) {
    // Rotate once the wing nearly carries the aircraft; the tail strikes beyond about 0.18.
    if (ap.forwardSpeed > 0.028)
      HoldPitch(0.09);
    else
      HoldPitch(std::min(pitch, 0.0));
  } else {
    HoldVerticalSpeed(0.0025, 0.15);
  }
}

void Autopilot::FlyToPoint(const D3DXVECTOR3& point, bool exactHeight) {
  const cAP& ap = Aircraft();
  phase_ = Phase::Cruise;
  const double dx = point.x - ap.position.x, dz = point.z - ap.position.z;
  const double distance = std::sqrt(dx * dx + dz * dz);
  const double bearing = std::atan2(dx, dz);
  const double track = std::atan2(ap.velocity.x, ap.velocity.z);
  const double error = WrapAngle(bearing - track);

  SetEngine(EngineFull);
  SetFlaps(Clamp(1.0 - 0.064 / std::max<double>(ap.forwardSpeed, 0.03), -0.66, 0.0));

  // A point inside the circle of the tightest turn toward it cannot be reached by turning: fly on
  // straight until it lies well outside, then turn in.
  const double vx = ap.velocity.x, vz = ap.velocity.z;
  const double vlen = std::max(1e-6, std::sqrt(vx * vx + vz * vz));
  const double side = error > 0 ? 1.0 : -1.0;
  const double centreX = ap.position.x + side * TurnRadius * vz / vlen;
  const double centreZ = ap.position.z - side * TurnRadius * vx / vlen;
  const double fromCentre = std::hypot(point.x - centreX, point.z - centreZ);
  if (extending_ && fromCentre > TurnRadius * 1.6) extending_ = false;
  if (!extending_ && !lineSet_ && fromCentre < TurnRadius * 1.05 && std::fabs(error) > 0.5) {
    extending_ = true;
    lineSet_ = false;
  }
  if (extending_) {
    note_ = "extending to turn back";
    HoldTrack(track, 0.1);
  } else if ((distance < 45 && std::fabs(error) < 0.5) || (lineSet_ && std::fabs(error) < 1.4)) {
    // The last stretch: follow the line into the point, so that it is met within a unit or two.
    if (!lineSet_) {
      lineSet_ = true;
      lineBearing_ = bearing;
    }
    const double lx = std::sin(lineBearing_), lz = std::cos(lineBearing_);
    const double cross =
        (ap.position.x - point.x) * lz - (ap.position.z - point.z) * lx;  // right of the line
    note_ = "lined up on the waypoint";
    HoldTrack(lineBearing_ - Clamp(0.15 * cross, -0.6, 0.6), MaxBank);
  } else {
    lineSet_ = false;
    note_ = "to waypoint";
    HoldTrack(bearing, MaxBank);
  }
  double wanted = point.y;
  if (holdLevel_ && levelSet_) {
    // As told: one altitude for every marker, whatever their heights and the ground below.
    note_ += ", holding the altitude";
    HoldVerticalSpeed(Clamp(0.003 * (levelAltitude_ - ap.position.y), -0.005, 0.004));
    return;
  }
  const double lookAhead = std::min(distance, 80.0);
  if (!exactHeight || distance > 60) wanted = std::max(wanted, SafeHeight(std::max(lookAhead, 20.0), 6));
  wanted = std::max(wanted, SafeHeight(std::max(lookAhead, 10.0), 2.5));
  // High ground far ahead needs the climb to begin early: this aircraft gains only a few units of
  // height per hundred flown.
  if (!exactHeight || distance > 60)
    wanted = std::max(wanted, ClimbStartHeight(std::min(distance + 40.0, 900.0)));
  const double vs = Clamp(0.003 * (wanted - ap.position.y), -0.005, 0.004);
  HoldVerticalSpeed(vs);
}

void Autopilot::FlyRunway(const Runway& runway, const D3DXVECTOR3& aim, bool touchAndGo,
                          const D3DXVECTOR3& touchPoint) {
  const cAP& ap = Aircraft();
  // Runway axis in the copy of the world that holds the runway given.
  double ux = runway.to.x - runway.from.x, uz = runway.to.z - runway.from.z;
  const double length = std::sqrt(ux * ux + uz * uz);
  ux /= length;
  uz /= length;
  const double cx = 0.5 * (runway.from.x + runway.to.x), cz = 0.5 * (runway.from.z + runway.to.z);
  if (!approachSet_) {
    // Land toward the far end from where the aircraft is now, so the approach needs no overflight;
    // a touch point is met from the side that puts it soonest after the threshold.
    const double along = (ap.position.x - cx) * ux + (ap.position.z - cz) * uz;
    approachDir_ = along <= 0 ? 1.0 : -1.0;
    if (touchAndGo) {
      const double aimAlong = (aim.x - cx) * ux + (aim.z - cz) * uz;
      if (std::fabs(aimAlong) > 10) approachDir_ = aimAlong <= 0 ? 1.0 : -1.0;
    }
    approachSet_ = true;
    joining_ = false;
    phase_ = Phase::Cruise;
  }
  const double dx = ux * approachDir_, dz = uz * approachDir_;  // landing direction
  const double heading = std::atan2(dx, dz);
  const double surface = runway.from.y;
  const double thrX = cx - dx * length / 2, thrZ = cz - dz * length / 2;
  // Distance along the landing direction from the threshold.
  auto runwayT = [&](double x, double z) { return (x - thrX) * dx + (z - thrZ) * dz; };
  const double aircraftT = runwayT(ap.position.x, ap.position.z);
  const double cross =
      (ap.position.x - thrX) * dz - (ap.position.z - thrZ) * dx;  // positive right of the line
  const double track = std::atan2(ap.velocity.x, ap.velocity.z);
  const double heightAbove = ap.position.y - WheelDrop - surface;

  // The touchdown point: the touch point itself, or for a stop the latest point from which the
  // roll-out still ends near the stop point.
  const double stopT = runwayT(aim.x, aim.z);
  // Aim so that the roll-out ends about at the stop point; the float in the flare adds a little.
  const double latestT = Clamp(stopT - RollOutDistance, 6.0, length - RollOutDistance * 0.5);
  auto aimFor = [&](double t) {
    if (touchAndGo) return runwayT(touchPoint.x, touchPoint.z);
    return Clamp(t, 6.0, std::max(6.0, latestT));
  };

  if (phase_ == Phase::Rollout ||
      (!touchAndGo && onGround_ && (phase_ == Phase::Flare || phase_ == Phase::Approach))) {
    phase_ = Phase::Rollout;
    note_ = "rolling out";
    SetEngine(EngineOff);
    HoldBank(0.0);
    SetElevator(0.0);
    return;
  }

  const bool established = phase_ == Phase::Approach || phase_ == Phase::Flare;
  if (!established) {
    const bool aligned = std::fabs(WrapAngle(track - heading)) < 0.3 && std::fabs(cross) < 6;
    const double aimIfNow = aimFor(aircraftT + heightAbove / GlideSlope);
    const double slopeNow = heightAbove / std::max(1.0, aimIfNow - aircraftT);
    const bool farOnLine =
        aimIfNow - aircraftT > 110 && std::fabs(cross) < 25 && std::fabs(WrapAngle(track - heading)) < 0.5;
    if (farOnLine || (aligned && aimIfNow - aircraftT > 30 && slopeNow < 0.1)) {
      phase_ = Phase::Approach;
      aimT_ = aimIfNow;
      powerOff_ = false;
    } else {
      // Join the final: first a point far out on the extended centre line, then the line itself.
      const double entryT = aimFor(0) - 190;
      D3DXVECTOR3 entry{static_cast<float>(thrX + dx * entryT), 0, static_cast<float>(thrZ + dz * entryT)};
      entry.y = static_cast<float>(std::max(surface + 12.0, Ground(entry.x, entry.z) + 8.0));
      const double toEntry = std::hypot(entry.x - ap.position.x, entry.z - ap.position.z);
      // Crossing the extended centre line from the side, the turn onto it starts about a turn's
      // width before the line, so that the aircraft rolls out on it instead of swinging past.
      const double closing = -(ap.velocity.x * dz - ap.velocity.z * dx) * (cross > 0 ? 1.0 : -1.0);
      const bool leadIn =
          closing > 0.02 && std::fabs(cross) < 35 && aircraftT > entryT - 40 && aircraftT < entryT + 40;
      if (!joining_ && (toEntry < 12 || leadIn ||
                        (aircraftT > entryT - 5 && aircraftT < entryT + 60 && std::fabs(cross) < 15)))
        joining_ = true;
      // Too late or too far off: round again.
      if (joining_ && (aircraftT > aimFor(0) - 40 || std::fabs(cross) > 50)) joining_ = false;
      if (joining_) {
        note_ = "turning final";
        HoldTrack(heading - Clamp(0.03 * cross, -0.9, 0.9), 1.0, ApproachGain);
        SetEngine(EngineFull);
        SetFlaps(Clamp(1.0 - 0.064 / std::max<double>(ap.forwardSpeed, 0.03), -0.66, 0.0));
        // Down the glide path already while joining, never below the entry height far out.
        const bool low = flaw_ == Flaw::LowOnFinal;
        const double glide =
            surface + WheelDrop + std::max(0.0, aimFor(0) - aircraftT) * (low ? LowSlope : GlideSlope);
        const double wanted =
            std::max(std::min(static_cast<double>(entry.y), glide), SafeHeight(40, low ? 1.0 : 4.0));
        HoldVerticalSpeed(Clamp(0.003 * (wanted - ap.position.y), -0.004, 0.004));
      } else {
        FlyToPoint(entry, false);
        note_ = "to the approach entry";
      }
      return;
    }
  }

  // Established: follow the centre line and the glide path to the aim point.
  const double along = aircraftT - aimT_;  // negative before the aim point
  const double toGo = std::max(0.0, -along);
  const double padHeight = (touchAndGo ? std::max(surface + 0.55, touchPoint.y - 0.3) : surface) + WheelDrop;
  const double slope = flaw_ == Flaw::LowOnFinal ? LowSlope : GlideSlope;
  double pathHeight = padHeight + toGo * slope;
  const double truePathHeight = padHeight + toGo * GlideSlope;
  const double heightNow = ap.position.y;

  // A go-around when the aircraft is not lined up in time, or floats past the point.
  const bool late =
      along > -20 && (std::fabs(cross) > (touchAndGo ? 1.2 : 1.5) || heightNow - truePathHeight > 2.0);
  const bool overshoot = !touchAndGo && aircraftT > latestT + 50;
  if ((late || overshoot) && phase_ != Phase::Flare) {
    note_ = "go-around";
    phase_ = Phase::Cruise;
    approachSet_ = false;
    SetEngine(EngineFull);
    HoldBank(0.0);
    HoldVerticalSpeed(0.004);
    return;
  }

  HoldTrack(heading - Clamp(0.05 * cross, -0.5, 0.5), toGo < 12 ? 0.15 : (toGo < 30 ? 0.5 : 0.9),
            ApproachGain);
  if (touchAndGo) {
    SetFlaps(TouchFlaps);
    HoldSpeed(TouchSpeed);
  } else if (flaw_ == Flaw::FastApproach) {
    SetFlaps(0.0);
    SetEngine(EngineFull);
  } else {
    SetFlaps(toGo > 60 ? -0.4 : -0.66);
    // Power off where the aircraft, gliding down the path, slows to its flare speed by the flare.
    const double f = ap.forwardSpeed;
    if (phase_ == Phase::Flare || f > FlareSpeed + GlideSlowing * toGo) powerOff_ = true;
    if (powerOff_ && f > LeastFinalSpeed)
      SetEngine(EngineOff);
    else
      HoldSpeed(toGo > 60 ? 0.048 : 0.039);
  }
  if (!touchAndGo &&
      (phase_ == Phase::Flare ||
       (LowestWheel() < FlareHeight && -ap.velocity.y > TouchdownSink + FlareSinkPerUnit * LowestWheel()))) {
    // The flare: the nose comes up whenever the aircraft sinks faster than wanted for its height,
    // and is never lowered again (lowering it would hardly slow the climb it stops, the path follows
    // a rising nose at once and a falling one only slowly). The sink wanted shrinks with the
    // height, so that the main wheels meet the runway at a gentle rate with the nose up.
    const double pitch = std::asin(Clamp(ap.forward.y, -1, 1));
    if (phase_ != Phase::Flare) flarePitch_ = pitch;
    phase_ = Phase::Flare;
    note_ = "flare";
    SetEngine(EngineOff);
    const double low = LowestWheel();
    const double f = std::max<double>(ap.forwardSpeed, 0.015);
    const double wantedVs = -(TouchdownSink + FlareSinkPerUnit * std::max(0.0, low));
    if (ap.velocity.y < wantedVs)
      flarePitch_ = std::max(flarePitch_, pitch + (wantedVs - ap.velocity.y) / (0.7 * f));
    flarePitch_ = std::min(flarePitch_, MaxFlarePitch);
    HoldPitch(flarePitch_);
    return;
  }
  char info[300];
  std::snprintf(info, sizeof info, "%s, %.1f to go, %.2f right of the centre line, %.2f above the glide path",
                touchAndGo ? "approach to the touch point" : "final approach", toGo, cross,
                heightNow - pathHeight);
  note_ = info;
  phase_ = Phase::Approach;
  if (toGo > 40) pathHeight = std::max(pathHeight, SafeHeight(40, flaw_ == Flaw::LowOnFinal ? 1.0 : 3.0));
  const double vs = -ap.forwardSpeed * slope * (toGo > 0 ? 1.0 : 0.0) + 0.002 * (pathHeight - heightNow);
  HoldVerticalSpeed(Clamp(vs, -0.0045, 0.002), 0.2);
  // Just before a touch point the pull of the half loop begins, so that the elevator is already
  // set when the point is met (it moves only 0.0025 rad per step).
  if (touchAndGo && toGo < PrePull) SetElevator(LoopElevator);
}

void Autopilot::FlyTouchClimb() {
  // The raised point is 20 units straight above the touch point and the aircraft cannot climb that
  // steeply, so the way back to it in time is a half loop in the vertical plane of the run: with
  // about 0.05 units per step over the point and this pull, the top of the loop passes within a
  // unit or two of the raised point.
  const cAP& ap = Aircraft();
  if (phase_ != Phase::TouchClimb) {
    phase_ = Phase::TouchClimb;
    loopRight_ = ap.right;
  }
  note_ = "half loop back to the raised point";
  SetEngine(EngineFull);
  // A steady, moderate pull: harder pulls bleed the speed away before the top.
  const double f = std::max<double>(ap.forwardSpeed, 0.015);
  SetElevator(LoopElevator);

  // Keep the wings square to the loop: roll the right wing back onto its direction at the start.
  D3DXVECTOR3 r0 = loopRight_;
  const double along = r0.x * ap.forward.x + r0.y * ap.forward.y + r0.z * ap.forward.z;
  r0.x -= static_cast<float>(along * ap.forward.x);
  r0.y -= static_cast<float>(along * ap.forward.y);
  r0.z -= static_cast<float>(along * ap.forward.z);
  D3DXVECTOR3 c;
  ql::Vec3Cross(&c, &ap.right, &r0);
  const double sine = c.x * ap.forward.x + c.y * ap.forward.y + c.z * ap.forward.z;
  const double cosine = ap.right.x * r0.x + ap.right.y * r0.y + ap.right.z * r0.z;
  const double rollError = std::atan2(sine, cosine);  // about +forward, which rolls left
  const double rollWanted = Clamp(0.02 * rollError, -0.006, 0.006);
  SetAileron(Clamp(-(rollWanted + 2.0 * (rollWanted - ap.rollRate)) / (0.495 * f), -0.5, 0.5));
}

void Autopilot::HoldVerticalSpeed(double wantedVs, double maxPitch) {
  const cAP& ap = Aircraft();
  const double speed = std::max(static_cast<double>(ql::Vec3Length(&ap.velocity)), 0.02);
  const double vs = ap.velocity.y;
  climbIntegral_ = Clamp(climbIntegral_ + 0.03 * (wantedVs - vs), -0.1, 0.25);
  const double path = std::asin(Clamp(wantedVs / speed, -0.6, 0.6));
  HoldPitch(Clamp(path + climbIntegral_ + 15.0 * (wantedVs - vs), -0.3, maxPitch));
}

void Autopilot::HoldPitch(double wantedPitch) {
  const cAP& ap = Aircraft();
  const double pitch = std::asin(Clamp(ap.forward.y, -1, 1));
  const double bank = std::atan2(-ap.right.y, ap.up.y);
  const double c = std::max(0.5, std::cos(bank));
  // Nose-up rate wanted, then the elevator that gives it (pitch rate settles at -0.297 F e).
  // A turn needs the nose to come round too: in a bank part of the nose-up rate turns the path.
  double turn = turnRateWanted_ * std::sin(bank);
  if (turn < 0) turn = 0;
  const double rateWanted = Clamp(0.02 * (wantedPitch - pitch), -0.003, 0.003) / c + TurnPull * turn;
  const double rate = -ap.pitchRate;
  const double f = std::max<double>(ap.forwardSpeed, 0.015);
  SetElevator(Clamp((rateWanted + 2.0 * (rateWanted - rate)) / (0.297 * f), -0.5, 0.5));
}

void Autopilot::HoldBank(double wantedBank) {
  const cAP& ap = Aircraft();
  const double bank = std::atan2(-ap.right.y, ap.up.y);  // positive: right wing down
  const double rateWanted = Clamp(0.02 * (wantedBank - bank), -0.006, 0.006);
  const double rate = -ap.rollRate;  // positive: rolling right
  const double f = std::max<double>(ap.forwardSpeed, 0.015);
  SetAileron(Clamp((rateWanted + 2.0 * (rateWanted - rate)) / (0.495 * f), -0.5, 0.5));
}

void Autopilot::HoldTrack(double wantedTrack, double maxBank, double gain) {
  const cAP& ap = Aircraft();
  const double track = std::atan2(ap.velocity.x, ap.velocity.z);
  const double error = WrapAngle(wantedTrack - track);
  turnRateWanted_ = Clamp(0.01 * gain / 1.5 * error, -0.004, 0.004);
  if (flaw_ == Flaw::SteepBank && phase_ == Phase::Cruise && std::fabs(error) > 0.05) {
    HoldBank(error > 0 ? 1.4 : -1.4);
    return;
  }
  HoldBank(Clamp(gain * error, -maxBank, maxBank));
}

void Autopilot::HoldSpeed(double wantedSpeed) {
  const cAP& ap = Aircraft();
  if (ap.forwardSpeed < wantedSpeed)
    SetEngine(EngineFull);
  else if (ap.forwardSpeed > wantedSpeed + 0.002)
    SetEngine(EngineNormal);
}

void Autopilot::SetFlaps(double wanted) {
  const cAP& ap = Aircraft();
  if (flaw_ == Flaw::NoFlaps &&
      (phase_ == Phase::Approach || phase_ == Phase::Flare || phase_ == Phase::Rollout))
    wanted = 0.0;
  Press(vk::End, ap.flap > wanted + 0.003);
  Press(vk::Home, ap.flap < wanted - 0.003);
}

void Autopilot::SetEngine(std::int32_t mode) {
  const cAP& ap = Aircraft();
  for (int key : {vk::Key0, vk::Key1, vk::Key2, vk::Key3}) Press(key, false);
  if (ap.engineMode == mode) return;
  if (mode >= EngineNormal && !(ap.turbineSpeed >= 10000.0f)) {
    if (ap.engineMode != EngineStarter) Press(vk::Key1, true);
    return;
  }
  Press(vk::Key0 + mode, true);
}

void Autopilot::SetElevator(double wanted) {
  // Down raises the nose (positive deflection) with the default key sense.
  const int k = ChooseKey(Aircraft().elevator, wanted);
  const bool inverted = ElevatorSign > 0;
  Press(vk::Down, inverted ? k < 0 : k > 0);
  Press(vk::Up, inverted ? k > 0 : k < 0);
}

void Autopilot::SetAileron(double wanted) {
  const int k = ChooseKey(Aircraft().aileron, wanted);
  Press(vk::Right, k > 0);
  Press(vk::Left, k < 0);
}

double Autopilot::SafeHeight(double distance, double margin) const {
  const cAP& ap = Aircraft();
  double vx = ap.velocity.x, vz = ap.velocity.z;
  double len = std::sqrt(vx * vx + vz * vz);
  if (len < 1e-6) {
    vx = ap.forward.x;
    vz = ap.forward.z;
    len = std::max(1e-6, std::sqrt(vx * vx + vz * vz));
  }
  vx /= len;
  vz /= len;
  double highest = 0.0;
  const int samples = static_cast<int>(distance / 3.0);
  for (int i = 0; i <= samples; ++i) {
    const double s = 3.0 * i;
    for (double side : {-6.0, 0.0, 6.0}) {
      const double x = ap.position.x + vx * s + vz * side;
      const double z = ap.position.z + vz * s - vx * side;
      highest = std::max(highest, Ground(x, z));
    }
  }
  return highest + margin;
}

double Autopilot::ClimbStartHeight(double distance) {
  // Looked up every few steps: the answer changes slowly, and the look-ahead is long.
  if (climbCheckStep_ > 0 && step_ - climbCheckStep_ < 8) return climbCheckHeight_;
  climbCheckStep_ = step_;
  const cAP& ap = Aircraft();
  double vx = ap.velocity.x, vz = ap.velocity.z;
  const double len = std::sqrt(vx * vx + vz * vz);
  if (len < 1e-6) return climbCheckHeight_ = 0.0;
  vx /= len;
  vz /= len;
  // The height needed now so that a steady climb clears every point ahead by the margin.
  double needed = 0.0;
  for (int step = 1; 6.0 * step <= distance; ++step) {
    const double s = 6.0 * step;
    for (double side : {-8.0, 0.0, 8.0}) {
      const double g = Ground(ap.position.x + vx * s + vz * side, ap.position.z + vz * s - vx * side);
      needed = std::max(needed, g + ClimbMargin - ClimbGradient * s);
    }
  }
  return climbCheckHeight_ = needed;
}

bool Autopilot::RunwayAt(const D3DXVECTOR3& point, Runway* out) const {
  for (const Runway& r : {HomeRunway(), SecondRunway()}) {
    const double cx = 0.5 * (r.from.x + r.to.x), cz = 0.5 * (r.from.z + r.to.z);
    const double dx = WrapDelta(point.x - cx), dz = WrapDelta(point.z - cz);
    const double halfX = 0.5 * std::fabs(r.to.x - r.from.x) + 8,
                 halfZ = 0.5 * std::fabs(r.to.z - r.from.z) + 8;
    if (std::fabs(dx) <= halfX && std::fabs(dz) <= halfZ) {
      // The copy of the runway that holds the point.
      const float sx = static_cast<float>(point.x - dx - cx), sz = static_cast<float>(point.z - dz - cz);
      *out = r;
      out->from.x += sx;
      out->to.x += sx;
      out->from.z += sz;
      out->to.z += sz;
      return true;
    }
  }
  return false;
}

}  // namespace pilot
