// Draws the world from a chosen place into a PNG, for looking at the scene without flying there.
//   world_view out.png W H start
//   world_view out.png W H fly  x y z  dx dz  [pitch]   (aircraft there, the chase camera behind)
//   world_view out.png W H look ex ey ez  ax ay az      (camera only; the aircraft at its start)
// Add "frame" as the last argument to draw the program's full frame in free flight, the cockpit
// included, its bars at cruise (speed 0.05, thrust 0.0002) and its dials at the pose given; before
// it (or last), "balanced" or "fast" draws the ground on that detail level instead of exact.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "aircraft/cAP.h"
#include "cockpit/modConsole.h"
#include "lessons/modLessons.h"
#include "world/cLandScape.h"
#include "world_render/scene_harness.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s out.png W H start|fly ...|look ...\n", argv[0]);
    return 2;
  }
  const bool frame = std::strcmp(argv[argc - 1], "frame") == 0;
  if (frame) --argc;
  TerrainDetail detail = TerrainDetail::Exact;
  if (std::strcmp(argv[argc - 1], "balanced") == 0) detail = TerrainDetail::Balanced, --argc;
  if (std::strcmp(argv[argc - 1], "fast") == 0) detail = TerrainDetail::Fast, --argc;
  worldview::Scene scene;
  std::string error;
  const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  if (!scene.Open(w, h, 0, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  SetTerrainDetail(detail);
  auto f = [&](int i) { return i < argc ? static_cast<float>(std::atof(argv[i])) : 0.0f; };
  const std::string mode = argv[4];
  if (mode == "fly") {
    scene.FlyAt(MakeVec3(f(5), f(6), f(7)), MakeVec3(f(8), 0, f(9)), f(10));
  } else if (mode == "look") {
    scene.LookFrom(MakeVec3(f(5), f(6), f(7)), MakeVec3(f(8), f(9), f(10)));
  }
  if (frame) {
    LoadConsole();
    LessonMode = FreeFlight;
    SetInstrumentValues(0.05f, 0.0002f, AP().forward.y, AP().right.y);
    scene.DrawFrame();
    scene.DrawFrame();
  } else {
    scene.DrawWorld();
  }
  const bool ok = worldview::SavePng(argv[1], scene.ReadBack(), w, h);
  if (frame) ReleaseConsole();
  scene.Close();
  return ok ? 0 : 1;
}
