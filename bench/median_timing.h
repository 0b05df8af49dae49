// The median time of a batch of work, per item: for benchmarks whose single items are too short
// to time one by one, and whose batches the machine's other work may slow now and then.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// Runs batch() the given number of times; each run does perBatch items. Gives the median run's
// nanoseconds per item.
template <class F>
double MedianNs(F&& batch, int perBatch, int batches) {
  std::vector<double> t(static_cast<std::size_t>(batches));
  for (double& v : t) {
    const auto a = std::chrono::steady_clock::now();
    batch();
    const auto b = std::chrono::steady_clock::now();
    v = std::chrono::duration<double, std::nano>(b - a).count() / perBatch;
  }
  std::nth_element(t.begin(), t.begin() + batches / 2, t.end());
  return t[static_cast<std::size_t>(batches / 2)];
}
