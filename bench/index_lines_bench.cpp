// Indexing a 32767-byte window against a plain memchr count of its line feeds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "document/line_index.h"
#include "sample_text.h"

namespace ziruda {
namespace {

void run_index_lines(benchmark::State& state, int shortest, int longest) {
  const WindowBuffer original = bench::make_window(shortest, longest, false);
  WindowBuffer w = original;
  static LineTable table;
  int16_t total = 0;
  // index_lines turns joined breaks into NULs in place; only those bytes are put back between
  // runs, so the timing holds the scan and not a copy of the window.
  index_lines(window_size, total, table, 2, w);
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < w.size(); ++i)
    if (w[i] != original[i]) changed.push_back(i);
  for (auto _ : state) {
    for (std::size_t i : changed) w[i] = original[i];
    index_lines(window_size, total, table, 2, w);
    benchmark::DoNotOptimize(total);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * window_size);
  state.counters["lines"] = total;
}

void run_memchr_count(benchmark::State& state, int shortest, int longest) {
  const WindowBuffer w = bench::make_window(shortest, longest, false);
  for (auto _ : state) {
    int count = 0;
    const uint8_t* p = w.data();
    const uint8_t* end = w.data() + w.size();
    while ((p = static_cast<const uint8_t*>(std::memchr(p, '\n', end - p))) != nullptr) {
      ++count;
      ++p;
    }
    benchmark::DoNotOptimize(count);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * window_size);
}

void BM_index_lines_typical(benchmark::State& s) {
  run_index_lines(s, 20, 78);
}
void BM_memchr_count_typical(benchmark::State& s) {
  run_memchr_count(s, 20, 78);
}
void BM_index_lines_short(benchmark::State& s) {
  run_index_lines(s, 0, 8);
}
void BM_memchr_count_short(benchmark::State& s) {
  run_memchr_count(s, 0, 8);
}

BENCHMARK(BM_index_lines_typical);
BENCHMARK(BM_memchr_count_typical);
BENCHMARK(BM_index_lines_short);
BENCHMARK(BM_memchr_count_short);

}  // namespace
}  // namespace ziruda
