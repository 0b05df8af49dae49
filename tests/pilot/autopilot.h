// A scripted pilot: once per simulation step it looks at the aircraft and the current checkpoint and
// presses or releases keys, the way a player at the keyboard would. It never writes to the aircraft
// or to the lessons; everything it does goes through KeyState.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillon_types.h"

namespace pilot {

// A runway as the pilot knows it from the map: its centre line from one end to the other and its
// height. Positions may be given in any copy of the repeating world.
struct Runway {
  D3DXVECTOR3 from;  // one end of the centre line (y = surface height)
  D3DXVECTOR3 to;    // the other end
};

// The two runways of the shipped world.
Runway HomeRunway();
Runway SecondRunway();

// Whether a briefing tells the pilot to hold one altitude ("... ارتفاع ثابت", "لتحافظ على ارتفاعك").
bool TextTellsLevelFlight(const std::vector<std::string>& text);

// One thing a learner does wrong, planted in an otherwise good flight.
enum class Flaw : std::uint8_t {
  None,
  LowOnFinal,    // the final flown on a path of about 1 degree instead of the glide path
  SteepBank,     // every turn of the cruise flown at about 80 degrees of bank
  FastApproach,  // the final at full power with the flaps up, never slowed
  NoFlaps,       // the flaps raised on the final and left up for the landing
};

class Autopilot {
 public:
  Autopilot();

  void Plant(Flaw flaw) { flaw_ = flaw; }

  // Reads the aircraft and the lesson state and sets the keys for the next LessonStep.
  void Control();

  // Free flight: land on this runway and stop, instead of following checkpoints.
  void SetDestination(const Runway& runway);

  // Fly as the briefing says, as a player would: where it tells the pilot to hold the altitude, the
  // pilot flies every waypoint of the lesson at the altitude of the first one it meets, without
  // climbing or sinking toward each marker.
  void FlyAsTold(bool asTold) { asTold_ = asTold; }

  // What the pilot is doing now, for failure messages.
  std::string Describe() const;

  // A wheel is on (or within 0.02 of) the ground.
  bool OnGround() const { return onGround_; }

 private:
  enum class Phase : std::uint8_t {
    Menu,       // a panel is shown: press Enter
    TakeOff,    // engine start and take-off roll
    Cruise,     // flying toward the current target
    Approach,   // established on a runway's extended centre line
    Flare,      // the last metre above the runway
    Rollout,    // on the ground, engine off, waiting to stop
    TouchClimb  // the half loop back to the raised point after a touch
  };

  struct Target {
    std::int32_t kind = 0;
    D3DXVECTOR3 position{};
    bool valid = false;
  };

  Target CurrentTarget() const;
  void ResetFlight();
  void Fly(const Target& target);
  void FlyTakeOff();
  void FlyToPoint(const D3DXVECTOR3& point, bool exactHeight);
  void FlyRunway(const Runway& runway, const D3DXVECTOR3& aim, bool touchAndGo,
                 const D3DXVECTOR3& touchPoint);
  void FlyTouchClimb();

  // Control laws: the wanted vertical speed and track, turned into surface deflections.
  void HoldVerticalSpeed(double wantedVs, double maxPitch = 0.35);
  void HoldTrack(double wantedTrack, double maxBank, double gain = 1.5);
  void HoldBank(double wantedBank);
  void HoldPitch(double wantedPitch);
  void HoldSpeed(double wantedSpeed);
  void SetFlaps(double wanted);
  void SetEngine(std::int32_t mode);
  void SetElevator(double wanted);
  void SetAileron(double wanted);

  // The lowest height above which the path ahead is clear, looking `distance` units along the
  // track (and a little to each side).
  double SafeHeight(double distance, double margin) const;
  // The height from which a steady climb along the track clears all ground up to `distance` ahead.
  double ClimbStartHeight(double distance);
  // The runway whose strip holds the point (in any copy of the world), if any.
  bool RunwayAt(const D3DXVECTOR3& point, Runway* out) const;

  Flaw flaw_ = Flaw::None;
  Phase phase_ = Phase::Menu;
  std::int32_t lastLesson_ = -1;
  std::int32_t lastCheckpoint_ = -1;
  std::int32_t lastKind_ = -1;
  std::int64_t step_ = 0;
  double climbIntegral_ = 0.0;
  double turnRateWanted_ = 0.0;  // set by HoldTrack for HoldPitch, radians per step
  bool onGround_ = true;
  bool haveDestination_ = false;
  bool asTold_ = false;
  bool holdLevel_ = false;  // the current lesson's briefing says to hold the altitude
  bool levelSet_ = false;   // the altitude to hold has been taken from the first waypoint
  double levelAltitude_ = 0.0;
  Runway destination_{};
  // Approach state: which way along the runway, joining the centre line, the touchdown point.
  bool approachSet_ = false;
  double approachDir_ = 0.0;  // +1 from `from` toward `to`, -1 the other way
  bool joining_ = false;      // on the way from the approach entry onto the centre line
  double aimT_ = 0.0;         // touchdown point, distance from the threshold
  bool powerOff_ = false;     // the engine is off for the rest of the final
  double flarePitch_ = 0.0;   // the pitch held in the flare; it only rises
  D3DXVECTOR3 loopRight_{1, 0, 0};
  bool extending_ = false;
  bool lineSet_ = false;
  double lineBearing_ = 0.0;
  std::int64_t climbCheckStep_ = 0;
  double climbCheckHeight_ = 0.0;
  std::string note_;
};

}  // namespace pilot
