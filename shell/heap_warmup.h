// Start-up's fresh memory, touched ahead on a spare core.
//
// The renderer fills a few hundred megabytes of new memory while the program starts (the back
// buffer, the terrain's buffers, the land's 64 MiB of heights, every texture), all on the drawing
// thread, and a first touch of each fresh page costs the kernel more than the copy into it. While
// the driver loads, a thread of its own grows the heap and touches its pages; the drawing thread's
// large blocks then come from that heap instead of mappings of their own, with their pages present.
#pragma once

#include <cstddef>

namespace heapwarm {

// What the start-up allocates on the drawing thread at 1920 x 1080, rounded up.
constexpr std::size_t StartUpBytes = std::size_t{256} << 20;

// Grows the heap by bytes and has a thread of its own touch its pages. Large blocks come from the
// heap until Finish. Nothing is done where fewer than three cores are there to run on: the toucher
// would take its core from the image decoders or the drawing thread.
void Start(std::size_t bytes);

// Stops the toucher where it is and gives the block back to the heap, whose next large blocks find
// their pages present. Before the device is made.
void Release();

// After start-up: blocks from 32 MiB get mappings of their own again (as far as the allocator's
// own adaptive threshold would go); the main loop's trim returns what start-up did not use.
void Finish();

// Whether Start has a toucher at work this run, and waiting until it has touched every page (for
// the tests: the program never waits for it).
bool Started();
void WaitUntilTouched();

}  // namespace heapwarm
