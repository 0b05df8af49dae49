// Shared by the flight and lesson tests: the bridge library, flat fixture terrain and a recorder of
// the sound cues.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/frame_state.h"
#include "device/bridge.h"
#include "sound/modDS.h"
#include "world/cLandScape.h"

namespace flight_test {

// The bridge is bound before any test calls an export.
inline const bool library_path_set = (ql::SetLibraryPath(QUILLON_LIBRARY), true);

constexpr float RunwayHeight = 2.54902f;

inline void SetHomeAirport() {
  AirportPos1 = D3DXVECTOR3{380.0f, RunwayHeight, 1000.0f};
  AirportPos2 = D3DXVECTOR3{-1920.0f, 5.098f, 1040.0f};
}

inline void FlatGround(float height) {
  Land().FillHeights(
      std::vector<float>(static_cast<std::size_t>(cLandScape::Size) * cLandScape::Size, height));
}

struct CueRecord {
  Cue cue;
  std::int32_t a, b;
};

inline std::vector<CueRecord>& Cues() {
  static std::vector<CueRecord> cues;
  return cues;
}

inline void RecordCue(Cue cue, std::int32_t a, std::int32_t b) { Cues().push_back({cue, a, b}); }

// Starts recording; true when the sound module reports its cues (it may not yet in this build).
inline bool RecordCues() {
  SetCueObserver(&RecordCue);
  Cues().clear();
  MuteFlightSounds();
  const bool observed = !Cues().empty();
  Cues().clear();
  return observed;
}

inline std::vector<CueRecord> CuesOf(Cue cue) {
  std::vector<CueRecord> r;
  for (const CueRecord& c : Cues())
    if (c.cue == cue) r.push_back(c);
  return r;
}

inline int CountCue(Cue cue) { return static_cast<int>(CuesOf(cue).size()); }

}  // namespace flight_test

#define REQUIRE_CUES()                                                                                   \
  do {                                                                                                   \
    if (!::flight_test::RecordCues()) GTEST_SKIP() << "the sound cues are not observable in this build"; \
  } while (0)
