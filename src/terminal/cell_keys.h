#pragma once
// The keys the screen writer compares cells by, to know what needs writing: cells with the same
// key look the same on the terminal.
#include <array>
#include <cstdint>

#include "console/screen.h"
#include "terminal/terminal_looks.h"

namespace ziruda {

// What a cell looks like on the terminal, as one number: character << 8 | attribute; for a
// blank whose foreground cannot be seen, a space in what of the attribute can be (its
// background and blinking). No key is 0: character 0 in attribute 0 always shows as such a
// blank.
using CellKey = uint16_t;
constexpr CellKey unknown_cell = 0;
// The key of every cell of the page, in the page's order.
using PageKeys = std::array<CellKey, page_bytes / 2>;

// How many cells of a screen differ from what the terminal shows, and how many of those show a
// glyph: each of these costs a byte at least (blanks may go in one erase), a bound on what a
// frame without scrolling sends.
struct KeyChanges {
  int cells = 0, glyphs = 0;
};

inline std::size_t cell_index(int row, int column) {
  return std::size_t(Screen::offset(row, column) / 2);
}

class CellKeys {
 public:
  CellKeys(ColourDepth colours, bool utf8);

  CellKey key_of(Cell cell) const {
    const int blank = (blank_glyph_[cell.character] | invisible_[cell.attribute]) &
                      blank_hides_foreground_[cell.attribute];
    return blank ? CellKey(' ' << 8 | blank_seen_[cell.attribute])
                 : CellKey(cell.character << 8 | cell.attribute);
  }
  bool is_blank(CellKey key) const {
    return (key >> 8) == ' ' && blank_hides_foreground_[key & 0xFF] != 0;
  }

  // The attribute shows any character as a blank (monochrome's invisible cells).
  bool invisible(uint8_t attribute) const { return invisible_[attribute] != 0; }
  // Fills `keys` with the key of every cell of `next`, and counts those that differ from
  // `shown`.
  KeyChanges take_keys(const Screen& next, const PageKeys& shown, PageKeys& keys) const;

 private:
  // 1 where: the character is shown as a plain blank; the attribute shows any character as one
  // (monochrome's invisible cells); a blank in the attribute does not show its foreground (it
  // is not underlined or reversed), and so has the key of every such blank.
  std::array<uint8_t, 256> blank_glyph_{}, invisible_{}, blank_hides_foreground_{};
  std::array<uint8_t, 256> blank_seen_{};  // what of each attribute a blank shows
  // The blanks are 0, 32 and perhaps 255, in every attribute, and a blank's key is a space in
  // its background and blinking: take_keys reckons eight cells at a time.
  bool simple_blanks_ = false;
  uint8_t third_blank_ = ' ';  // the character besides 0 and 32 shown as a blank, if any
};

}  // namespace ziruda
