// The document path: arbitrary bytes as a window, indexed by index_lines and drawn by
// render_page from a chosen top line with a chosen column offset.
//
// Input: byte 0 flags (bit 0: the window starts the document; bit 1: a column offset over the
// whole range instead of 0..99; bit 2: the mono attribute set; bit 3: lines made regular, so
// that the page model decides every cell), bytes 1-2 the column offset,
// bytes 3-4 the pick of the top line, the rest the window (at most 32767 bytes).
//
// Checked: the line table and the rewritten window equal a plain model of the indexing rule;
// every entry lies within the window; the page has exactly the 23 rows 2 to 24 and the cell at
// row 1, column 80 written, and nothing else; the page does not depend on bytes or entries
// beyond the data; the attribute stack keeps its bottom; where the rules fix the drawing, the
// cells equal a plain model of the page.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/line_index.h"
#include "page_model.h"
#include "viewer/attribute_sets.h"
#include "viewer/render.h"

namespace ziruda {
namespace {

[[noreturn]] void fail(const char* what, long a = 0, long b = 0) {
  std::fprintf(stderr, "page fuzz: %s (%ld, %ld)\n", what, a, b);
  std::abort();
}

struct Work {
  PageAttributes attributes;
  Table<int16_t, 0, 80>& attribute_stack = attributes.attribute_stack;
  Table<int16_t, 0, 33>& attribute_table = attributes.attribute_table;
  LineTable line_starts;
  WindowBuffer buffer;
  Screen screen;
};

void fill_sentinel(Screen& screen, uint8_t c, uint8_t a) {
  for (int i = 0; i < page_bytes; i += 2) {
    screen.bytes[i] = c;
    screen.bytes[i + 1] = a;
  }
  screen.cursor_row = 7;
  screen.cursor_column = 9;
}

bool drawn_cell(int cell) {
  return (cell >= 80 && cell < 24 * 80) || cell == 79;  // rows 2 to 24, row 1 column 80
}

void render(Work& w, int16_t top, int16_t column_offset) {
  try {
    render_page(w.buffer, w.line_starts, top, column_offset, w.attributes, w.screen);
  } catch (const RaisedError& e) {
    fail("render_page raised an error", e.error_number, e.error_location);
  }
}

}  // namespace
}  // namespace ziruda

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace ziruda;
  if (size < 6) return 0;
  const uint8_t flags = data[0];
  const int16_t at_start = flags & 1;
  const int raw_offset = data[1] | data[2] << 8;
  const auto column_offset =
      static_cast<int16_t>(flags & 2 ? raw_offset % 32768 : raw_offset % 100);
  const int pick = data[3] | data[4] << 8;
  std::string window(reinterpret_cast<const char*>(data + 5), size - 5);
  if (flags & 8) {
    // Regular lines, where every cell of the page is fixed: no NULs, every line feed after a
    // carriage return, a line feed at the end.
    std::string regular;
    for (char c : window) {
      if (c == '\0') continue;
      if (c == '\n' && (regular.empty() || regular.back() != '\r')) regular += '\r';
      regular += c;
    }
    if (regular.size() < 2 || regular.substr(regular.size() - 2) != "\r\n") regular += "\r\n";
    window = regular;
  }
  if (window.size() > window_size) window.resize(window_size);
  const auto count = static_cast<int16_t>(window.size());

  auto w = std::make_unique<Work>();
  const AttributeSet& set = flags & 4 ? mono_attribute_set : colour_attribute_set;
  for (int i = 0; i <= 33; ++i) w->attribute_table.at(i) = set[static_cast<std::size_t>(i)];
  w->attribute_stack.at(1) = 32;
  // Whatever an earlier window left behind: it must never reach the page.
  w->buffer.fill(0x0C);
  w->line_starts.fill(0xFFFF);
  std::copy(window.begin(), window.end(), w->buffer.begin());

  // Index as read_window does: entry 1 is 0 for the document's start, else the first line feed
  // only ends the partial line before entry 1.
  const int first = 1 + at_start;
  w->line_starts.at(1) = 0;
  int16_t line_total = -1;
  const fuzz::IndexModel model = fuzz::model_index(window);
  const bool fits = first + model.line_total + 23 - 1 <= line_table_size;
  try {
    index_lines(count, line_total, w->line_starts, first, w->buffer);
  } catch (const RaisedError& e) {
    fail("index_lines raised an error", e.error_number, model.line_total);
  }
  if (!fits) {
    // More line ends than the table holds: the table must stay whole and within the window.
    for (int i = 1; i <= line_table_size; ++i)
      if (w->line_starts[i] > count && w->line_starts[i] != 0xFFFF)
        fail("an entry of an overfull table lies beyond the window", i, w->line_starts[i]);
    if (line_total < 0 || first + line_total + 23 - 1 > line_table_size)
      fail("line total of an overfull window does not fit the table", line_total);
  } else {
    if (line_total != model.line_total) fail("line total", line_total, model.line_total);
    for (std::size_t i = 0; i < model.entries.size(); ++i)
      if (w->line_starts[first + static_cast<int>(i)] != model.entries[i])
        fail("line table entry", first + static_cast<long>(i), w->line_starts[first + int(i)]);
    if (w->line_starts[1] != 0 && at_start) fail("entry 1 of the start window");
    for (int i = first + line_total + 23; i <= line_table_size; ++i)
      if (w->line_starts[i] != 0xFFFF) fail("an entry after the end markers was written", i);
    for (std::size_t i = 0; i < model.bytes.size(); ++i)
      if (static_cast<uint8_t>(model.bytes[i]) != w->buffer[i])
        fail("joined line breaks rewritten differently", long(i), w->buffer[i]);
  }
  for (std::size_t i = window.size(); i < w->buffer.size(); ++i)
    if (w->buffer[i] != 0x0C) fail("a byte beyond the window was changed", long(i));

  // The top lines the viewer can choose: 1 to complete_lines (the last entry of a window that
  // does not start the document is its tail).
  const int complete = line_total - (at_start ? 0 : 1);
  // A window that does not start the document and holds no line feed has only the 23 end
  // markers from entry 1, one fewer than a page from entry 1 reads: read_window adds the 24th.
  if (!at_start && line_total == 0) w->line_starts[page_rows + 1] = static_cast<uint16_t>(count);
  const auto top = static_cast<int16_t>(1 + pick % std::max(1, complete));

  fill_sentinel(w->screen, 0xB2, 0xEE);
  render(*w, top, column_offset);
  const Screen first_run = w->screen;
  const int16_t pointer = w->attribute_stack[0];
  fill_sentinel(w->screen, 0xB1, 0x11);
  // Bytes beyond the data and entries beyond the end markers may hold anything.
  std::fill(w->buffer.begin() + count, w->buffer.end(), 0x00);
  const int after_markers = std::max(first + line_total + 23, at_start ? 0 : page_rows + 2);
  for (int i = after_markers; i <= line_table_size; ++i) w->line_starts[i] = 0x1234;
  render(*w, top, column_offset);
  const Screen& second_run = w->screen;

  for (int cell = 0; cell < page_bytes / 2; ++cell) {
    const int at = cell * 2;
    if (drawn_cell(cell)) {
      if (first_run.bytes[at] != second_run.bytes[at] ||
          first_run.bytes[at + 1] != second_run.bytes[at + 1])
        fail("a cell depends on bytes beyond the data, or on the screen before", cell / 80 + 1,
             cell % 80 + 1);
      if ((first_run.bytes[at] == 0xB2 && first_run.bytes[at + 1] == 0xEE) ||
          (second_run.bytes[at] == 0xB1 && second_run.bytes[at + 1] == 0x11))
        fail("a cell of the page was not drawn", cell / 80 + 1, cell % 80 + 1);
    } else if (first_run.bytes[at] != 0xB2 || first_run.bytes[at + 1] != 0xEE) {
      fail("a cell outside the page was written", cell / 80 + 1, cell % 80 + 1);
    }
  }
  if (first_run.cursor_row != 7 || first_run.cursor_column != 9) fail("the cursor was changed");
  if (w->attribute_stack[1] != 32) fail("bottom of the attribute stack", w->attribute_stack[1]);
  if (pointer < 2 || pointer > 160) fail("attribute stack pointer", pointer);

  // Where the rules fix every cell, the page equals the model.
  std::vector<int16_t> table(34);
  for (int i = 0; i <= 33; ++i) table[static_cast<std::size_t>(i)] = w->attribute_table[i];
  std::vector<uint16_t> starts(line_table_size);
  for (int i = 1; i <= line_table_size; ++i)
    starts[static_cast<std::size_t>(i - 1)] = w->line_starts[i];
  if (fits) {
    const std::string indexed(w->buffer.begin(), w->buffer.end());
    const fuzz::PageModel page = fuzz::model_page(table, starts, top, indexed, column_offset);
    if (!page.open_case) {
      for (int cell = 80; cell < 24 * 80; ++cell) {
        const auto at = static_cast<std::size_t>(cell * 2);
        if (page.page[at] != first_run.bytes[at] || page.page[at + 1] != first_run.bytes[at + 1])
          fail("a cell differs from the model of the page", cell / 80 + 1, cell % 80 + 1);
      }
      const Cell indicator = first_run.cell(1, 80);
      const Cell expected = page.cut ? Cell{26, 0x1F} : Cell{32, 0x17};
      if (!(indicator == expected)) fail("right-edge indicator", indicator.character, page.cut);
    }
  }
  return 0;
}
