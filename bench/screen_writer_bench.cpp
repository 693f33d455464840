// The screen writer's own work for one key: turning the page after a line move, a page move or a
// column move, into the bytes for the terminal (no terminal involved).
#include <benchmark/benchmark.h>

#include <array>

#include "sample_text.h"
#include "terminal/screen_writer.h"
#include "viewer/attribute_sets.h"
#include "viewer/render.h"

namespace ziruda {
namespace {

// Pages of the sample window as the viewer draws them, with the top line `top`, scrolled
// `column` columns to the right.
Screen page_at(int16_t top, int16_t column = 0) {
  static const bench::IndexedWindow sample = bench::indexed_window(20, 78);
  PageAttributes looks = bench::colour_looks();
  Screen screen;
  for (int c = 1; c <= screen_columns; ++c) {
    screen.put(1, c, {' ', 0x5F});
    screen.put(25, c, {' ', 0x5F});
  }
  render_page(sample.window, sample.line_starts, top, column, looks, screen);
  // The line number on the top row changes with the page, as the viewer's does.
  const std::string number = std::to_string(top);
  for (std::size_t i = 0; i < number.size(); ++i)
    screen.put(1, int(79 - number.size() + i), {uint8_t(number[i]), 0x57});
  screen.cursor_row = 26;
  return screen;
}

// Frames the two pages in turn, over and over.
void run_frames(benchmark::State& state, const Screen (&pages)[2]) {
  WriterOptions options;
  options.scrolled_rows = {ziruda::first_page_row, ziruda::last_page_row};
  options.erase_keeps_background = true;
  ScreenWriter writer(options);
  benchmark::DoNotOptimize(writer.frame(pages[0]));
  std::size_t bytes = 0;
  int next = 1;
  for (auto _ : state) {
    const std::string out = writer.frame(pages[next]);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
    next ^= 1;
  }
  state.counters["bytes"] = double(bytes) / double(state.iterations());
}

void BM_frame_line_move(benchmark::State& s) {
  run_frames(s, {page_at(40), page_at(41)});
}
void BM_frame_page_move(benchmark::State& s) {
  run_frames(s, {page_at(40), page_at(40 + page_rows)});
}
// Right and Left: every row shifted sideways by a column.
void BM_frame_column_move(benchmark::State& s) {
  run_frames(s, {page_at(40, 0), page_at(40, 1)});
}
BENCHMARK(BM_frame_line_move);
BENCHMARK(BM_frame_page_move);
BENCHMARK(BM_frame_column_move);

}  // namespace
}  // namespace ziruda
