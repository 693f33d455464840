// Drawing one full page with markup, against writing a full page's worth of bytes to a
// terminal: the page must cost far less than showing it.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "sample_text.h"
#include "viewer/attribute_sets.h"
#include "viewer/render.h"

namespace ziruda {
namespace {

void run_render_page(benchmark::State& state, int16_t column_offset) {
  static const bench::IndexedWindow sample = bench::indexed_window(20, 100);
  const WindowBuffer& window = sample.window;
  const LineTable& line_starts = sample.line_starts;
  const int16_t lines = sample.lines;
  PageAttributes looks = bench::colour_looks();
  Screen screen;
  // Page through the window, so that every run draws other lines.
  const int last_top = lines - 2 * page_rows;
  int16_t top = 1;
  for (auto _ : state) {
    render_page(window, line_starts, top, column_offset, looks, screen);
    benchmark::DoNotOptimize(screen.bytes.data());
    benchmark::ClobberMemory();
    top = static_cast<int16_t>(top + page_rows > last_top ? 1 : top + page_rows);
  }
  state.counters["pages/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_render_page(benchmark::State& s) {
  run_render_page(s, 0);
}
void BM_render_page_scrolled(benchmark::State& s) {
  run_render_page(s, 10);
}

// The bytes of a full repaint: the file ZIRUDA_SCREEN_BYTES names (bench/compare captures what
// the viewer sends for its first screen), else a stand-in of 25 positioned rows of 80 cells
// with a colour change now and then.
std::string full_repaint_bytes() {
  if (const char* file = std::getenv("ZIRUDA_SCREEN_BYTES")) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (!bytes.empty()) return bytes;
  }
  std::string bytes = "\x1b[?25l";
  for (int row = 1; row <= screen_rows; ++row) {
    bytes += "\x1b[" + std::to_string(row) + ";1H\x1b[0;37;40m";
    for (int column = 1; column <= screen_columns; ++column) {
      if (column % 20 == 0) bytes += column % 40 == 0 ? "\x1b[0;37;40m" : "\x1b[0;93;44m";
      bytes += char('a' + (row + column) % 26);
    }
  }
  return bytes;
}

// One write of the page to a pseudo-terminal whose other end a reader drains, until the reader
// has it all: what showing a page costs before any terminal draws it.
void BM_terminal_write_page(benchmark::State& state) {
  const std::string bytes = full_repaint_bytes();
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  std::atomic<long> received{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    char buffer[65536];
    while (!stop.load(std::memory_order_relaxed)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      received.fetch_add(n, std::memory_order_release);
    }
  });
  long expected = 0;
  for (auto _ : state) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(slave, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    expected += long(bytes.size());
    while (received.load(std::memory_order_acquire) < expected) {
    }
  }
  state.counters["bytes"] = double(bytes.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  stop = true;
  write(slave, "x", 1);  // wakes the reader for its last look at `stop`
  reader.join();
  close(slave);
  close(master);
}

BENCHMARK(BM_render_page);
BENCHMARK(BM_render_page_scrolled);
BENCHMARK(BM_terminal_write_page)->UseRealTime();

}  // namespace
}  // namespace ziruda
