#pragma once
// The 80 x 25 text page: 4000 bytes of character and attribute pairs, row by row. Cell (row,
// column), both from 1, starts at byte ((row - 1) * 80 + column - 1) * 2.
#include <array>
#include <cstdint>

#include "base/errors.h"

namespace ziruda {

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;
constexpr int page_bytes = screen_rows * screen_columns * 2;  // 4000

struct Cell {
  uint8_t character;
  uint8_t attribute;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::array<uint8_t, page_bytes> bytes{};
  // The hardware cursor, from 1. Row 26 is the parked position below the screen.
  int cursor_row = 1;
  int cursor_column = 1;

  Screen() { clear(0x07); }

  void clear(uint8_t attribute) {
    for (int i = 0; i < page_bytes; i += 2) {
      bytes[i] = ' ';
      bytes[i + 1] = attribute;
    }
  }
  static int offset(int row, int column) { return ((row - 1) * screen_columns + column - 1) * 2; }
  Cell cell(int row, int column) const {
    const int at = offset(row, column);
    return {bytes[at], bytes[at + 1]};
  }
  void put(int row, int column, Cell c) {
    const int at = offset(row, column);
    bytes[at] = c.character;
    bytes[at + 1] = c.attribute;
  }
  bool cursor_on_screen() const {
    return cursor_row >= 1 && cursor_row <= screen_rows && cursor_column >= 1 &&
           cursor_column <= screen_columns;
  }
};

}  // namespace ziruda
