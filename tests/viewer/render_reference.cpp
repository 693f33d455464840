#include "render_reference.h"

#include <vector>

namespace ziruda::test {

namespace {

// How a row treats its printable bytes.
enum class Mode { skipping, writing, hidden };

struct Row {
  int number = 2;  // screen row
  int column = 1;  // next cell to write
  Mode mode = Mode::writing;
  int to_skip = 0;
  bool met_text = false;   // a printable byte was shown or counted off on this row
  std::vector<int> codes;  // the open attribute codes, bottom (32) first
};

}  // namespace

void render_reference(Table<int16_t, 0, 80>& attribute_stack,
                      const Table<int16_t, 0, 33>& attribute_table,
                      const Table<uint16_t, 1, line_table_size>& line_starts, int16_t top_index,
                      const std::array<uint8_t, window_size>& window_buffer, int16_t column_offset,
                      Screen& screen) {
  auto low_byte = [&](int entry) { return static_cast<uint8_t>(attribute_table.at(entry) & 0xFF); };
  auto byte_at = [&](int p) { return window_buffer.at(static_cast<std::size_t>(p)); };

  Row row;
  auto start_row = [&] {
    row.column = 1;
    row.met_text = false;
    row.codes.assign(1, 32);
    if (column_offset > 0) {
      row.mode = Mode::skipping;
      row.to_skip = column_offset;
    } else {
      row.mode = Mode::writing;
    }
  };
  auto fill_rest = [&](uint8_t character, uint8_t attribute) {
    for (; row.column <= 80; ++row.column)
      screen.put(row.number, row.column, {character, attribute});
  };

  int k = top_index;
  bool cut = false;
  bool double_rule = false;
  int p = 0;
  int end = 0;
  bool take_line = true;
  for (row.number = 2; row.number <= 24; ++row.number) {
    if (take_line) {
      take_line = false;
      p = line_starts.at(k);
      end = line_starts.at(k + 1);
      if (end > window_size) end = window_size;
      // The shown part stops before the line's LF and a CR just before that LF.
      if (end > p && byte_at(end - 1) == '\n') {
        --end;
        if (end > p && byte_at(end - 1) == '\r') --end;
      }
    }
    start_row();
    for (;;) {
      if (p >= end) {
        fill_rest(' ', low_byte(33));
        ++k;
        take_line = true;
        break;
      }
      if (row.mode == Mode::writing && row.column > 80) {
        cut = true;
        row.mode = Mode::hidden;
      }
      const uint8_t byte = byte_at(p);
      ++p;
      if (byte >= 32) {
        if (row.mode == Mode::writing) {
          screen.put(row.number, row.column, {byte, low_byte(row.codes.back())});
          ++row.column;
          row.met_text = true;
        } else if (row.mode == Mode::skipping) {
          row.met_text = true;
          if (--row.to_skip == 0) row.mode = Mode::writing;
        }
      } else if (byte == 0) {
        if (p < end && byte_at(p) == 0) ++p;  // the second NUL of a joined line break
        if (row.mode == Mode::writing) {
          fill_rest(double_rule ? '=' : '-', low_byte(row.codes.back()));
          double_rule = false;
          break;
        }
        if (row.met_text) {
          fill_rest(' ', low_byte(33));
          break;
        }
        start_row();  // nothing of this row was shown: the joined line takes it
      } else if (byte == 11) {
        row.mode = Mode::hidden;
      } else {
        if (byte == 12) {
          row.mode = Mode::writing;
          if (p < end && byte_at(p) == 15) double_rule = true;
        }
        if (attribute_table.at(byte) != 0) {  // the word, not its low byte
          if (row.codes.back() == byte)
            row.codes.pop_back();
          else if (row.codes.size() < 80)
            row.codes.push_back(byte);
        }
      }
    }
  }
  attribute_stack.at(0) = static_cast<int16_t>(row.codes.size() * 2);
  screen.put(1, 80, cut ? Cell{26, 0x1F} : Cell{' ', 0x17});
}

}  // namespace ziruda::test
