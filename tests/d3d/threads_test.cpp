// The software renderer's threads: on two cores the library asks llvmpipe for more rasterizer
// threads than cores, unless the user chose a number; elsewhere the driver's own choice stands.
// Each case runs in a process of its own, before any OpenGL driver is loaded in it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "quillon.h"

namespace {

struct Case {
  const char* name;
  int cores;
  const char* chosen;  // LP_NUM_THREADS as the user set it, or null
  int threads;         // llvmpipe's rasterizer threads expected
};

int RasterizerThreads() {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("llvmpipe-", 0) == 0) ++n;
  }
  return n;
}

class RendererThreads : public ::testing::TestWithParam<Case> {};

TEST_P(RendererThreads, AsManyAsChosenForTheCores) {
  const Case& c = GetParam();
  cpu_set_t allowed, chosen;
  CPU_ZERO(&allowed);
  ASSERT_EQ(0, sched_getaffinity(0, sizeof allowed, &allowed));
  if (CPU_COUNT(&allowed) < c.cores) GTEST_SKIP() << "fewer than " << c.cores << " cores here";
  CPU_ZERO(&chosen);
  for (int i = 0, n = 0; i < CPU_SETSIZE && n < c.cores; ++i)
    if (CPU_ISSET(i, &allowed)) CPU_SET(i, &chosen), ++n;
  ASSERT_EQ(0, sched_setaffinity(0, sizeof chosen, &chosen));
  if (c.chosen)
    setenv("LP_NUM_THREADS", c.chosen, 1);
  else
    unsetenv("LP_NUM_THREADS");

  ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
  Handle d3d = d3d_Create(nullptr);
  ASSERT_NE(0u, d3d) << "no OpenGL 3.3 implementation";
  SDL_Window* window = SDL_CreateWindow("threads", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(nullptr, window) << SDL_GetError();
  D3DPRESENT_PARAMETERS pp{};
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = 1;
  Handle dev = 0;
  ASSERT_EQ(D3D_OK, d3d_CreateDevice(d3d, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev));
  EXPECT_EQ(D3D_OK, dev_Clear(dev, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0));
  EXPECT_EQ(D3D_OK, dev_Present(dev));
  const int threads = RasterizerThreads();
  dev_Release(dev);
  SDL_DestroyWindow(window);
  d3d_Release(d3d);
  if (threads == 0) GTEST_SKIP() << "the renderer here is not llvmpipe";
  EXPECT_EQ(c.threads, threads);
}

INSTANTIATE_TEST_SUITE_P(Cores, RendererThreads,
                         ::testing::Values(Case{"TwoCores", 2, nullptr, 8}, Case{"TwoCoresChosen", 2, "3", 3},
                                           Case{"ThreeCores", 3, nullptr, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
