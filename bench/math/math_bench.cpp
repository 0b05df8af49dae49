// The hottest math exports called as Korvel calls them (resolved by name from libQuillon.so)
// against the same computation inlined here. Each benchmark times a batch of calls of each kind in
// every iteration and reports both per call and their ratio.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "quillon.h"

namespace {

template <class F>
F Resolve(const char* name) {
  static void* library = [] {
    void* h = dlopen(QUILLON_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "Cannot load %s: %s\n", QUILLON_LIBRARY, dlerror());
      std::exit(1);
    }
    return h;
  }();
  void* symbol = dlsym(library, name);
  if (!symbol) {
    std::fprintf(stderr, "%s has no export named %s\n", QUILLON_LIBRARY, name);
    std::exit(1);
  }
  return reinterpret_cast<F>(symbol);
}

// ------------------------------------------------------------------ inlined references
inline D3DXMATRIX* InlineMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  // Row i of the product is the rows of b weighted by row i of a.
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i) {
    const float a0 = a->m[i][0], a1 = a->m[i][1], a2 = a->m[i][2], a3 = a->m[i][3];
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a0 * b->m[0][j] + a1 * b->m[1][j] + a2 * b->m[2][j] + a3 * b->m[3][j];
    }
  }
  *out = r;
  return out;
}

inline D3DXMATRIX* InlineInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* in) {
  const auto& m = in->m;
  const float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1], s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  const float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3], s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  const float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3], s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  const float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3], c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  const float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2], c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  const float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2], c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (determinant) *determinant = det;
  if (det == 0.0f) return nullptr;
  const float k = 1.0f / det;
  D3DXMATRIX r;
  r.m[0][0] = (m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3) * k;
  r.m[0][1] = (-m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3) * k;
  r.m[0][2] = (m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3) * k;
  r.m[0][3] = (-m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3) * k;
  r.m[1][0] = (-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1) * k;
  r.m[1][1] = (m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1) * k;
  r.m[1][2] = (-m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1) * k;
  r.m[1][3] = (m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1) * k;
  r.m[2][0] = (m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0) * k;
  r.m[2][1] = (-m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0) * k;
  r.m[2][2] = (m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0) * k;
  r.m[2][3] = (-m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0) * k;
  r.m[3][0] = (-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0) * k;
  r.m[3][1] = (m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0) * k;
  r.m[3][2] = (-m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0) * k;
  r.m[3][3] = (m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0) * k;
  *out = r;
  return out;
}

inline D3DXVECTOR3* InlineTransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const float x = v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0] + m->m[3][0];
  const float y = v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1] + m->m[3][1];
  const float z = v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2] + m->m[3][2];
  const float w = v->x * m->m[0][3] + v->y * m->m[1][3] + v->z * m->m[2][3] + m->m[3][3];
  *out = {x / w, y / w, z / w};
  return out;
}

// ------------------------------------------------------------------ inputs
constexpr int kInputs = 64;
constexpr int kBatch = 256;

struct Inputs {
  std::array<D3DXMATRIX, kInputs> matrices;
  std::array<D3DXVECTOR3, kInputs> vectors;
};

const Inputs& MakeInputs() {
  static const Inputs inputs = [] {
    Inputs in{};
    for (int n = 0; n < kInputs; ++n) {
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
          in.matrices[n].m[i][j] = (i == j ? 2.0f : 0.0f) + 0.25f * std::sin(float(n * 16 + i * 4 + j));
        }
      }
      in.vectors[n] = {std::sin(float(n)), std::cos(float(n)), 1.0f + 0.01f * float(n)};
    }
    return in;
  }();
  return inputs;
}

using Clock = std::chrono::steady_clock;

// Runs `exported` and `inlined` kBatch times each per iteration and reports both per call.
template <class Exported, class Inlined>
void Compare(benchmark::State& state, Exported exported, Inlined inlined) {
  double exported_ns = 0, inlined_ns = 0;
  std::int64_t calls = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int k = 0; k < kBatch; ++k) exported(k % kInputs);
    const auto t1 = Clock::now();
    for (int k = 0; k < kBatch; ++k) inlined(k % kInputs);
    const auto t2 = Clock::now();
    exported_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    inlined_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    calls += kBatch;
  }
  state.counters["export_ns"] = exported_ns / double(calls);
  state.counters["inline_ns"] = inlined_ns / double(calls);
  state.counters["ratio"] = exported_ns / inlined_ns;
  state.SetItemsProcessed(calls * 2);
}

void BM_MatrixMultiply(benchmark::State& state) {
  const auto multiply = Resolve<decltype(&::MatrixMultiply)>("MatrixMultiply");
  const Inputs& in = MakeInputs();
  D3DXMATRIX out;
  Compare(
      state,
      [&](int k) {
        multiply(&out, &in.matrices[k], &in.matrices[(k + 1) % kInputs]);
        benchmark::DoNotOptimize(out);
      },
      [&](int k) {
        InlineMultiply(&out, &in.matrices[k], &in.matrices[(k + 1) % kInputs]);
        benchmark::DoNotOptimize(out);
      });
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixInverse(benchmark::State& state) {
  const auto inverse = Resolve<decltype(&::MatrixInverse)>("MatrixInverse");
  const Inputs& in = MakeInputs();
  D3DXMATRIX out;
  float det;
  Compare(
      state,
      [&](int k) {
        benchmark::DoNotOptimize(inverse(&out, &det, &in.matrices[k]));
        benchmark::DoNotOptimize(out);
      },
      [&](int k) {
        benchmark::DoNotOptimize(InlineInverse(&out, &det, &in.matrices[k]));
        benchmark::DoNotOptimize(out);
      });
}
BENCHMARK(BM_MatrixInverse);

void BM_Vec3TransformCoord(benchmark::State& state) {
  const auto transform = Resolve<decltype(&::Vec3TransformCoord)>("Vec3TransformCoord");
  const Inputs& in = MakeInputs();
  D3DXVECTOR3 out;
  Compare(
      state,
      [&](int k) {
        transform(&out, &in.vectors[k], &in.matrices[k]);
        benchmark::DoNotOptimize(out);
      },
      [&](int k) {
        InlineTransformCoord(&out, &in.vectors[k], &in.matrices[k]);
        benchmark::DoNotOptimize(out);
      });
}
BENCHMARK(BM_Vec3TransformCoord);

}  // namespace

BENCHMARK_MAIN();
