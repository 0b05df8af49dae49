// The start-up's warm heap: the pages touched ahead serve the next large blocks without faults of
// their own, and what start-up did not use goes back to the system.
#include "shell/heap_warmup.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

std::size_t ResidentBytes() {
  std::size_t pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%zu %zu", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The minor faults of this thread while a block of bytes is allocated and written whole.
long FaultsFillingBlock(std::size_t bytes) {
  const long before = MinorFaults();
  auto* p = static_cast<unsigned char*>(std::malloc(bytes));
  EXPECT_NE(p, nullptr);
  if (!p) return 0;
  std::memset(p, 1, bytes);
  // The block escapes, so that the compiler keeps the writes.
  asm volatile("" : : "r"(p) : "memory");
  const long faults = MinorFaults() - before;
  std::free(p);
  return faults;
}

TEST(HeapWarmup, TouchedPagesServeTheNextLargeBlockAndUnusedOnesGoBack) {
  const std::size_t residentBefore = ResidentBytes();
  heapwarm::Start(160 * MiB);
  if (!heapwarm::Started()) GTEST_SKIP() << "fewer than three cores to run on: nothing is warmed";
  heapwarm::WaitUntilTouched();
  EXPECT_GT(ResidentBytes(), residentBefore + 120 * MiB) << "the toucher left the block untouched";
  heapwarm::Release();
  // A block as large as the land's heights, taken from the warm heap.
  const long warm = FaultsFillingBlock(64 * MiB);
  heapwarm::Finish();
  malloc_trim(0);
  // The same block after start-up: a mapping of its own, every page faulted in on first write.
  const long cold = FaultsFillingBlock(64 * MiB);
  if (cold < 1024) GTEST_SKIP() << "this system maps large blocks with huge pages: " << cold << " faults";
  EXPECT_LT(warm * 8, cold) << "warm " << warm << " faults, cold " << cold;
  // What start-up did not use does not stay resident once the main loop trims the heap.
  malloc_trim(0);
  EXPECT_LT(ResidentBytes(), residentBefore + 24 * MiB);
}

TEST(HeapWarmup, CallsOutOfOrderAreHarmless) {
  heapwarm::Release();
  heapwarm::Finish();
  heapwarm::Start(0);
  EXPECT_FALSE(heapwarm::Started());
  heapwarm::Finish();
  heapwarm::Finish();
  // The allocator still serves and frees blocks on both sides of the thresholds.
  for (const std::size_t bytes : {std::size_t{64}, 200 * std::size_t{1024}, 40 * MiB}) {
    void* p = std::malloc(bytes);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0, bytes);
    std::free(p);
  }
}

}  // namespace
