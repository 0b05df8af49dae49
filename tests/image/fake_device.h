#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace imagetest {

struct FakeTexture {
  std::uint32_t width = 0, height = 0, levels = 0, usage = 0;
  std::int32_t format = 0, pool = 0;
  std::vector<std::vector<std::uint8_t>> levelBytes;
  std::uint32_t references = 0;
};
struct FakeSurface {
  FakeTexture* texture;
  std::uint32_t level;
};
struct FakeDevice {
  FakeTexture texture;
  std::deque<FakeSurface> surfaces;
  int surfaceReleases = 0;
  bool refuseCreate = false;
  void Reset() { *this = {}; }
};

FakeDevice& Fake();

}  // namespace imagetest
