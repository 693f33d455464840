// The counting pass's line end count over one piece of typical text, by each way of counting
// this processor can run (the first is the one the viewer takes).
#include <benchmark/benchmark.h>

#include <vector>

#include "document/line_count.h"
#include "document/window.h"
#include "sample_text.h"

namespace ziruda {
namespace {

// A piece of the counting pass: windows of typical text with their markup, one after another.
const std::vector<uint8_t>& typical_piece() {
  static const std::vector<uint8_t> piece = [] {
    const WindowBuffer w = bench::make_window(20, 78, true);
    std::vector<uint8_t> bytes;
    while (bytes.size() < static_cast<std::size_t>(Window::counting_piece))
      bytes.insert(bytes.end(), w.begin(), w.end());
    bytes.resize(static_cast<std::size_t>(Window::counting_piece));
    return bytes;
  }();
  return piece;
}

void BM_count_line_ends(benchmark::State& state) {
  const LineEndCounter count = line_end_counters().at(static_cast<std::size_t>(state.range(0)));
  const std::vector<uint8_t>& piece = typical_piece();
  int32_t lines = 0;
  for (auto _ : state) {
    bool join = false;
    lines = count(piece.data(), static_cast<int>(piece.size()), join);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Window::counting_piece);
  state.counters["lines"] = lines;
}

BENCHMARK(BM_count_line_ends)->DenseRange(0, static_cast<int>(line_end_counters().size()) - 1);

}  // namespace
}  // namespace ziruda
