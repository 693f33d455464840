// Indexing a 32767-byte window against a plain memchr count of its line feeds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "document/line_index.h"

namespace ziruda {
namespace {

// Text of lines whose lengths are drawn from [shortest, longest], CR LF ended, with an FF rule
// or a hidden VT line now and then, as documents have them.
WindowBuffer make_window(int shortest, int longest) {
  WindowBuffer w{};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(shortest, longest);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::size_t at = 0;
  int line = 0;
  while (at < w.size()) {
    ++line;
    if (line % 97 == 0 && at + 3 <= w.size()) {
      w[at++] = 12;
    } else if (line % 89 == 0 && at + 1 <= w.size()) {
      w[at++] = 11;
    }
    const int n = length(random);
    for (int i = 0; i < n && at < w.size(); ++i)
      w[at++] = static_cast<uint8_t>(i % 7 == 6 ? ' ' : letter(random));
    if (at < w.size()) w[at++] = '\r';
    if (at < w.size()) w[at++] = '\n';
  }
  return w;
}

void run_index_lines(benchmark::State& state, int shortest, int longest) {
  const WindowBuffer original = make_window(shortest, longest);
  WindowBuffer w = original;
  static LineTable table;
  int16_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w = original;  // index_lines rewrites joined breaks in place
    state.ResumeTiming();
    index_lines(window_size, total, table, 2, w);
    benchmark::DoNotOptimize(total);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * window_size);
}

void run_memchr_count(benchmark::State& state, int shortest, int longest) {
  const WindowBuffer w = make_window(shortest, longest);
  for (auto _ : state) {
    int count = 0;
    const uint8_t* p = w.data();
    const uint8_t* end = w.data() + w.size();
    while ((p = static_cast<const uint8_t*>(std::memchr(p, '\n', end - p))) != nullptr) {
      ++count;
      ++p;
    }
    benchmark::DoNotOptimize(count);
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
