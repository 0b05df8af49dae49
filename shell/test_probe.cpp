#include "shell/test_probe.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "aircraft/cAP.h"
#include "base/modCtrl.h"
#include "base/modUtil.h"
#include "lessons/modLessons.h"
#include "play/screen.h"
#include "shell/under_sanitizer.h"
#include "world/cLandScape.h"
#ifdef KORVEL_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Four heap samples a second give the leak check's ten-second floors forty moments to choose from.
constexpr double kSampleSeconds = 0.25;

struct Probe {
  std::FILE* report = nullptr;
  double leakBytesPerSecond = 0;
  double started = 0;
  double nextSample = 0;
  double leakedUpTo = 0;
  int mode = -1;
  int lesson = -1;
  float elevators = 0;
  std::string screen, overlays;
  std::vector<std::unique_ptr<char[]>> leaked;
};

Probe* Setup() {
  static Probe* probe = [] {
    const char* report = std::getenv("KORVEL_TEST_REPORT");
    const char* leak = std::getenv("KORVEL_TEST_LEAK_KIB_PER_S");
    if ((report == nullptr || *report == '\0') && (leak == nullptr || *leak == '\0'))
      return static_cast<Probe*>(nullptr);
    auto* p = new Probe;
    if (report != nullptr && *report != '\0') {
      p->report = std::fopen(report, "ae");
      if (p->report != nullptr) std::setvbuf(p->report, nullptr, _IOLBF, 0);
    }
    if (leak != nullptr) p->leakBytesPerSecond = std::atof(leak) * 1024.0;
    p->started = p->nextSample = p->leakedUpTo = GetTime();
    return p;
  }();
  return probe;
}

}  // namespace

std::size_t HeapBytesInUse() {
#ifdef KORVEL_UNDER_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

void TestProbeTurn() {
  Probe* p = Setup();
  if (p == nullptr) return;
  const double now = GetTime();
  if (p->leakBytesPerSecond > 0 && now > p->leakedUpTo) {
    const auto bytes = static_cast<std::size_t>((now - p->leakedUpTo) * p->leakBytesPerSecond);
    if (bytes >= 4096) {
      auto block = std::make_unique<char[]>(bytes);
      std::memset(block.get(), 0x5A, bytes);  // touched, so that it is real memory
      p->leaked.push_back(std::move(block));
      p->leakedUpTo += static_cast<double>(bytes) / p->leakBytesPerSecond;
    }
  }
  if (p->report == nullptr) return;
  const std::string screen = play::ScreenName(play::CurrentScreen());
  const std::string overlays = play::LastOverlays();
  const bool changed = LessonMode != p->mode || LessonIndex != p->lesson || ElevatorSign != p->elevators ||
                       screen != p->screen || overlays != p->overlays;
  if (!changed && now < p->nextSample) return;
  p->mode = LessonMode;
  p->lesson = LessonIndex;
  p->elevators = ElevatorSign;
  p->screen = screen;
  p->overlays = overlays;
  if (now >= p->nextSample) p->nextSample = now + kSampleSeconds;
  const cAP& ap = AP();
  const double height = ap.position.y - Land().GetHeight(ap.position.x, ap.position.z);
  std::fprintf(
      p->report,
      "t=%.3f mode=%d lesson=%d elevators=%+.0f heap=%zu screen=%s overlays=%s height=%.2f speed=%.4f "
      "turbine=%.0f\n",
      now - p->started, p->mode, p->lesson, static_cast<double>(p->elevators), HeapBytesInUse(),
      p->screen.c_str(), p->overlays.empty() ? "-" : p->overlays.c_str(), height,
      static_cast<double>(ap.forwardSpeed), static_cast<double>(ap.turbineSpeed));
}
