#pragma once
// The program's shared state: one instance for the whole run, created at start-up and kept to
// the end. The names are the program's own throughout; every routine of every subsystem works
// on this object. 16-bit variables are int16_t (flags hold 0 or 1), 32-bit ones int32_t.
#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "base/table.h"

namespace ziruda {

constexpr int window_size = 32767;      // bytes of the document window
constexpr int window_step = 16384;      // bytes the window moves by
constexpr int line_table_size = 16384;  // entries of line_starts
constexpr int page_rows = 23;           // text rows 2 to 24

using AttributeSet = std::array<int16_t, 34>;

struct State {
  explicit State(Console& c) : console(c) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Console& console;

  // Display (display check).
  int16_t video_mode = 0;
  uint16_t video_segment = 0;
  int16_t colour_scheme = 0;

  // Attributes of the page (page rendering).
  Table<int16_t, 0, 33> attribute_table;
  Table<int16_t, 0, 80> attribute_stack;

  // The document and its window.
  std::string document_name;
  int document_handle = 0;  // a file descriptor once open; 0 before
  int32_t document_size = 0;
  std::array<uint8_t, window_size> window_buffer{};
  int32_t window_start = 0;
  int16_t window_length = 0;
  int16_t window_at_start = 0;
  int16_t window_at_end = 0;
  Table<uint16_t, 1, line_table_size> line_starts;
  int16_t complete_lines = 0;
  int16_t last_line_form_feed = 0;
  int32_t total_lines = 0;

  // Position on the page.
  int16_t top_index = 0;
  int32_t top_line_number = 0;
  int32_t top_offset = 0;
  int16_t requested_index = 0;
  int16_t line_delta = 0;
  int16_t move_direction = 0;
  int16_t reposition_mode = 0;
  int16_t column_offset = 0;

  // Keys (command loop).
  KeyText key_text;
  int16_t key_code = 0;
  int16_t key_accepted = 0;

  // Frame and reporting.
  std::string bar_text;
  int16_t exit_code = 0;
  int16_t drive_number = 0;

  // Counts kept for tests and benchmarks; they change nothing the user sees.
  int64_t document_reads = 0;  // window loads and pieces of the counting pass read from the file
};

}  // namespace ziruda
