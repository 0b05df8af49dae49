#include "shell/heap_warmup.h"

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "shell/under_sanitizer.h"

namespace heapwarm {

namespace {

// A sanitizer's allocator keeps no heap of glibc's to warm.
#ifdef KORVEL_UNDER_ASAN
constexpr bool Available = false;
#else
constexpr bool Available = true;
#endif

// Above the largest block start-up asks for (the land's heights are 64 MiB).
constexpr int StartUpMapThreshold = 512 << 20;
constexpr int MapThreshold = 32 << 20;
// Taken from the top of the heap right after the block, so that the block, once free, never joins
// the heap's free top: the allocator would hand that back to the system at once. The trim threshold
// stays as it is, so that the decoders' own heaps give back what they free.
constexpr std::size_t GuardBytes = std::size_t{1} << 20;

void* block = nullptr;
void* guard = nullptr;
std::thread toucher;
std::atomic<bool> stop{false};
bool started = false;
bool thresholdsSet = false;

int CoresToRunOn() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
  return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

void Start(std::size_t bytes) {
  if (!Available || block || bytes == 0 || CoresToRunOn() < 3) return;
  mallopt(M_MMAP_THRESHOLD, StartUpMapThreshold);
  thresholdsSet = true;
  block = std::malloc(bytes);
  guard = block ? std::malloc(GuardBytes) : nullptr;
  if (!guard || guard < block) {
    // The guard came from somewhere below: without it the block would be lost to the first trim.
    std::free(guard);
    std::free(block);
    guard = block = nullptr;
    return;
  }
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
  stop.store(false, std::memory_order_relaxed);
  try {
    toucher = std::thread([bytes, page] {
      auto* p = static_cast<volatile unsigned char*>(block);
      for (std::size_t i = 0; i < bytes && !stop.load(std::memory_order_relaxed); i += page) p[i] = 0;
    });
    started = true;
  } catch (...) {
    std::free(guard);
    std::free(block);
    guard = block = nullptr;
  }
}

void Release() {
  if (!block) return;
  stop.store(true, std::memory_order_relaxed);
  if (toucher.joinable()) toucher.join();
  std::free(block);
  block = nullptr;
}

void Finish() {
  Release();
  std::free(guard);
  guard = nullptr;
  if (!thresholdsSet) return;
  mallopt(M_MMAP_THRESHOLD, MapThreshold);
  thresholdsSet = false;
  started = false;
}

bool Started() { return started; }

void WaitUntilTouched() {
  if (toucher.joinable()) toucher.join();
}

}  // namespace heapwarm
