// Loading images the way Korvel does (through libQuillon.so on the real device) against what the
// work cannot go below: stb_image's decode of the same PNG alone, and a memcpy of the bytes the
// height fill reads. Each iteration times both and reports both and their ratio.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "base/frame_state.h"
#include "base/paths.h"
#include "device/bridge.h"
#include "device/d3d9.h"
#include "world/modTex.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The device on a hidden window and a 2048 x 2048 RGBA PNG that compresses like a real land
// image: smooth colour, alpha heights with some noise.
struct Setup {
  SDL_Window* window = nullptr;
  Direct3D9 direct3d;
  std::filesystem::path folder;
  std::filesystem::path png;
  std::vector<std::uint8_t> pngBytes;
  bool ok = false;

  Setup() {
    ql::SetLibraryPath(QUILLON_LIBRARY);
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-image-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    folder = pattern;
    std::vector<std::uint8_t> rgba(std::size_t{2048} * 2048 * 4);
    std::mt19937 random(7);
    for (std::size_t z = 0; z < 2048; ++z)
      for (std::size_t x = 0; x < 2048; ++x) {
        std::uint8_t* t = rgba.data() + (z * 2048 + x) * 4;
        t[0] = static_cast<std::uint8_t>(x / 8), t[1] = static_cast<std::uint8_t>(z / 8), t[2] = 80;
        t[3] = static_cast<std::uint8_t>(128 + 60 * std::sin(x * 0.01) * std::cos(z * 0.013) + random() % 4);
      }
    const auto raw = folder / "land.rgba";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
    png = folder / "land.lemsa";
    const std::string command =
        "convert -size 2048x2048 -depth 8 rgba:" + raw.string() + " PNG32:" + png.string();
    if (std::system(command.c_str()) != 0) return;
    std::ifstream in(png, std::ios::binary);
    pngBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("image bench", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return;
    direct3d = CreateDirect3D();
    D3DPRESENT_PARAMETERS pp{};
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = 1;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    Device = direct3d.CreateDevice(window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp);
    ok = static_cast<bool>(Device) && !pngBytes.empty();
  }
  ~Setup() {
    Device.Release();
    direct3d.Release();
    if (window) SDL_DestroyWindow(window);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

Handle LoadLand(const std::u16string& path) {
  Handle texture = 0;
  ql::D3DX_CreateTextureFromFileEx(Device.Ptr(), path.c_str(), 2048, 2048, 1, 0, D3DFMT_A32B32G32R32F,
                                   D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr,
                                   &texture);
  return texture;
}

void LandPngIntoA32F(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ok) return state.SkipWithError("no device or no ImageMagick");
  const std::u16string path = ToUtf16(s.png.string());
  double loadMs = 0, decodeMs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const Handle texture = LoadLand(path);
    const auto t1 = Clock::now();
    int w = 0, h = 0, n = 0;
    stbi_uc* texels =
        stbi_load_from_memory(s.pngBytes.data(), static_cast<int>(s.pngBytes.size()), &w, &h, &n, 4);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(texels);
    stbi_image_free(texels);
    if (!texture) return state.SkipWithError("the land did not load");
    ql::tex_Release(texture);
    loadMs += Ms(t0, t1);
    decodeMs += Ms(t1, t2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["load_ms"] = loadMs / n;
  state.counters["stb_decode_ms"] = decodeMs / n;
  state.counters["ratio"] = loadMs / decodeMs;  // target: at most 2
}

void HeightsFromLandTexture(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ok) return state.SkipWithError("no device or no ImageMagick");
  Direct3DTexture9 land(LoadLand(ToUtf16(s.png.string())));
  if (!land) return state.SkipWithError("the land did not load");
  std::vector<float> heights(std::size_t{2048} * 2048);
  const std::size_t bytes = std::size_t{2048} * 2048 * 16;
  std::vector<std::uint8_t> from(bytes, 1), to(bytes, 0);
  double fillMs = 0, copyMs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool filled = FillHeightsFromLandTexture(land, heights);
    const auto t1 = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    if (!filled) return state.SkipWithError("the heights were not read");
    fillMs += Ms(t0, t1);
    copyMs += Ms(t1, t2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["fill_ms"] = fillMs / n;
  state.counters["memcpy_64MiB_ms"] = copyMs / n;
  state.counters["ratio"] = fillMs / copyMs;  // target: at most 3
}

BENCHMARK(LandPngIntoA32F)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(HeightsFromLandTexture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
