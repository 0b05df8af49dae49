// The coach in the cockpit: while a lesson is flown it watches the aims of the leg flown and the
// moments before a touchdown, and decides what to say: one short Arabic correction when an aim has
// been missed for a moment, nothing while the learner does well, a word of praise at the end of a
// leg flown well. Everything is counted in simulation steps, so a replay says the same lines at the
// same steps; the line itself is shown by coach_line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lessons/flight_log.h"

namespace coach {

// What outside a band counts as a miss, per aim kind in the aim's units (a metre or two of height
// is not worth a word), and how long it must last.
constexpr int HoldSteps = 128;     // half a second beyond the margin before a correction
constexpr int WarnSteps = 64;      // a quarter of a second for the warnings before a touchdown
constexpr int ClearSteps = 256;    // a second back within the band before the aim is held again
constexpr int GapSteps = 640;      // two and a half seconds between any two lines
constexpr int RepeatSteps = 2048;  // a miss that lasts is said again after eight seconds
double MarginOf(aims::Kind kind);

// The warnings before the faults a touchdown is graded for.
enum class Warning : std::uint8_t { Steep, NoseLow, Banked, NoFlaps, Fast, Count };
const char* WarningText(Warning w);

// One line said.
struct Said {
  std::int64_t step;  // of the flight
  std::string text;
  bool praise;
  int aim;  // the aim's index in the lesson, or -1 - the warning's number
};

// Follows one flight, deciding on the steps the aims are read (aims::Sampled). Allocates only in
// Begin.
class Coach {
 public:
  void Begin(const flightlog::FlightLog& record);
  // After each step the record took: returns the line to say now, if any.
  const Said* Step(const flightlog::FlightLog& record);

 private:
  struct Watch {
    int out = 0, in = 0;  // consecutive steps beyond the margin, and within the band
    bool missed = false;  // held as missed (said, or waiting for its turn)
    bool pending = false;
    bool below = false;
    bool saidInLeg = false;
    std::int64_t saidAt = -1;
  };
  // Advances one watch by a reading; `hold` steps beyond the margin make a miss.
  static void Follow(Watch& w, bool applies, double deviation, double margin, int hold, std::int64_t step);
  void Set(std::int64_t step, std::string_view text, bool praise, int aim);

  std::vector<Watch> aims_;
  Watch warnings_[static_cast<std::size_t>(Warning::Count)];
  std::int64_t lastSaid_ = -1;
  std::int32_t passed_ = 0;
  bool praisePending_ = false;
  std::size_t praiseAim_ = 0;
  Said said_{};
};

// The program's coach, fed by the debrief's step watcher (cockpit/debrief_flow.cpp): BeginFlight
// when a record begins, WatchStep after each recorded step of a lesson's flight, EndFlight when the
// flight ends. Tests see every line said.
void BeginFlight(const flightlog::FlightLog& record);
void WatchStep(const flightlog::FlightLog& record);
void EndFlight();
using SaidObserver = void (*)(const Said& said);
void SetSaidObserver(SaidObserver observer);

}  // namespace coach
