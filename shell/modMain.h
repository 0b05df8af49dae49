// The spine: start-up, the fixed-step main loop, the two render passes and shutdown.
#pragma once

#include <cstdint>

#include "device/d3d9.h"

extern Direct3DSurface9 BackBufferSurface;
extern Direct3DSurface9 ShadowSurface;

// The exit status of a run whose start-up stopped (after a message saying why, naming the file
// at fault), the same as FatalError's.
constexpr int StartUpFailedStatus = 2;

// 0 after a run that ended normally; StartUpFailedStatus when start-up stopped; 1 when another
// copy of the program is running; 2 for a bad command line.
int Main(int argc, char** argv);
// StartUp, the loop and ShutDown; false when start-up stopped.
bool RunSimulation();
// False, after a message box, when something the flight needs is missing or refused.
bool StartUp();
// Connects the hooks by which the lower modules report upward: the aircraft's instrument values to
// the cockpit and its crash to the lesson flow, the lesson flow's panels to the cockpit. StartUp
// calls it first; tests that fly the whole program without StartUp call it themselves.
void ConnectModules();
void ShutDown();

// The number of simulation steps one turn runs when the clock reads t: floor((t - SimTime) * 256)
// reduced modulo 256.
int StepsForTurn(double t, float simTime);

// One turn of the loop without the frame: events, clock, the steps, SimTime. Returns the steps run.
int RunSteps();
// The arithmetic of one turn at clock reading t, with a step function of the caller's: runs the
// steps, then advances SimTime (as it stands after the steps) by their number.
int RunStepsAt(double t, void (*step)());

// Device set-up pieces and the passes.
bool CapabilityTestPasses(const D3DCAPS9& caps);
void SetSamplerFilter(std::int32_t sampler, std::int32_t mode, std::int32_t anisotropy);
int ShadowTargetSize(float halfWidth, float halfHeight);
// The states set once after the device is made (and again after each reset), the projection for the
// window's aspect ratio, and the shadow target sized for the window.
void SetInitialStates();
void SetProjection();
void CreateShadowTarget();
void RenderShadowPass();
void RenderScenePass();
