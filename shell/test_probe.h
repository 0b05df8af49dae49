// What the test suite watches in the running program, switched on only by test-only environment
// variables and otherwise a single branch per turn of the main loop.
//
// KORVEL_TEST_REPORT=<file>: appends a line four times a second of the loop, and one whenever the lesson
// mode, the lesson reached, the elevator keys' sense (I), the screen or its overlays change:
// "t=<seconds> mode=<mode> lesson=<index> elevators=<+1|-1> heap=<bytes> screen=<name>
// overlays=<name,name|-> height=<units> speed=<units a step> turbine=<rpm>" (the screen and the
// overlays of the last frame, play/screen.h; the aircraft's height above the ground, its forward
// speed and its turbine), heap
// being the allocator's bytes in use (what a leak raises, unlike the resident size, which the
// renderer's frame data moves by megabytes).
// KORVEL_TEST_LEAK_KIB_PER_S=<n>: keeps n KiB a second of heap for ever (a planted leak, to show
// that the leak check sees one).
#pragma once

#include <cstddef>

// Called once per turn of the main loop.
void TestProbeTurn();

// The allocator's bytes in use, over all its arenas.
std::size_t HeapBytesInUse();
