#pragma once
// The bytes that change what a terminal shows: glyphs in their colours, cursor moves, erasing a
// row's rest, scrolling the page's rows, shifting a row sideways. What to change, and in which
// order, is the frame planner's choice (console/frame_planner.h); this part knows how the
// terminal is told, and keeps account of what the terminal then shows.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"
#include "terminal/cell_keys.h"
#include "terminal/terminal_looks.h"

namespace ziruda {

// The rows that move together when the page scrolls, as the program hands them down (the
// viewer's page rows): the terminal scrolls them as one region. None where `first` is 0.
struct ScrolledRows {
  int first = 0, last = 0;
  int count() const { return first == 0 ? 0 : last - first + 1; }
};

struct WriterOptions {
  ColourDepth colours = ColourDepth::ansi16;
  bool utf8 = true;  // else every glyph without an ASCII form gets an ASCII stand-in
  int columns = 80;  // columns of the page shown (40 in the 40-column modes)
  // The terminal keeps the cursor on the last column after writing there (terminfo xenl): the
  // last cell can be written without scrolling.
  bool last_column_holds = true;
  // Erasing fills with the current background colour (terminfo bce): a row's blank rest can be
  // erased rather than written.
  bool erase_keeps_background = false;
  int terminal_rows = 25, terminal_columns = 80;
  ScrolledRows scrolled_rows;
};

// Where the page's top left cell stands on the terminal, as rows and columns before it: centred
// on a terminal larger than 80 x 25 (rounding toward the top left), the cells around it the
// terminal's own blanks; at the top left otherwise.
struct PageOrigin {
  int rows_before = 0, columns_before = 0;
  bool operator==(const PageOrigin&) const = default;
};
PageOrigin page_origin(const WriterOptions& options);
// The terminal has room for the whole page; a smaller one is shown a notice instead.
bool page_fits(const WriterOptions& options);
// The notice, for a terminal of `columns`: "needs 80 x 25; now W x H", cut to fit.
std::string small_terminal_notice(int rows, int columns);

// What the terminal shows, as far as the writer knows it.
struct TerminalState {
  // The terminal's scrolling region. Once set to the page's rows it stays so until the last
  // frame (the terminal's restore bytes reset it on every other way out).
  enum class Region { unknown, whole, page };

  bool known = false;
  PageKeys cells{};         // each cell's key, or unknown_cell
  int row = 0, column = 0;  // 0: unknown
  bool pending_wrap = false;
  bool look_known = false;
  Look look;
  int look_attribute = -1;  // the attribute the look was last set for
  int cursor_visible = -1;
  Region region = Region::unknown;

  CellKey cell(int r, int c) const { return cells[cell_index(r, c)]; }
  CellKey& cell(int r, int c) { return cells[cell_index(r, c)]; }
};

class TerminalWriter {
 public:
  explicit TerminalWriter(const WriterOptions& options);

  const WriterOptions& options() const { return options_; }
  void resize(int rows, int columns) {
    options_.terminal_rows = rows;
    options_.terminal_columns = columns;
    origin_ = page_origin(options_);
  }
  const PageOrigin& origin() const { return origin_; }
  // The part of the page the terminal has room for.
  int shown_rows() const { return std::min(screen_rows, options_.terminal_rows); }
  int shown_columns() const { return std::min(options_.columns, options_.terminal_columns); }

  // What each cell looks like on this terminal.
  const CellKeys& cell_keys() const { return cell_keys_; }

  // Each of these writes to `out` the bytes that do what it says to the terminal that `st`
  // describes, and brings `st` up to date.

  // The terminal reset to its own colours and the whole screen as the scrolling region, every
  // cell cleared, the cursor home.
  void clear(TerminalState& st, std::string& out) const;
  // The cells of `row` that differ from `keys` written as `next` has them.
  void write_row(TerminalState& st, const Screen& next, const PageKeys& keys, int row,
                 std::string& out) const;
  // Page row `row` moved sideways by a column, to the left when `by` is 1, to the right when
  // -1: the cell that comes in is left unknown.
  void shift_row(TerminalState& st, int row, int by, std::string& out) const;
  // The scrolled rows moved by `shift` rows (up when positive; all of them go when it is their
  // count), as blank rows come in, left where the first row brought in is to be written.
  void scroll_page(TerminalState& st, const Screen& next, const PageKeys& keys, int shift,
                   std::string& out) const;
  // The cursor where `next` has it and shown, or hidden when it is parked below the page.
  void place_cursor(TerminalState& st, const Screen& next, std::string& out) const;
  // The whole screen as the scrolling region again.
  void whole_screen_region(TerminalState& st, std::string& out) const;
  // The terminal left in its own colours, its cursor on the row under the page where
  // `below_page` (the terminal has one).
  void hand_back(TerminalState& st, bool below_page, std::string& out) const;
  // The terminal cleared to its own colours, the notice of a terminal too small for the page
  // centred on it, the cursor hidden; `st` then knows nothing of the page's cells.
  void notice(TerminalState& st, std::string& out) const;

 private:
  // The shortest way to move the cursor from where `st` has it, and its length in bytes.
  struct Move {
    enum How { none, absolute, lines, forward, back, again } how;
    std::size_t size;
  };
  Move plan_move(const TerminalState& st, int row, int column) const;
  void move_to(TerminalState& st, int row, int column, std::string& out) const;
  const Look& look_of(uint8_t attribute) const { return looks_[attribute]; }
  const std::string& glyph_of(Cell cell) const;
  const std::string& glyph_of(CellKey key) const {
    return glyph_of(Cell{uint8_t(key >> 8), uint8_t(key & 0xFF)});
  }
  // The current look writes `key`'s blank as it is meant (its foreground does not matter).
  bool look_fits_blank(const TerminalState& st, CellKey key, bool erasing) const;
  void set_look(TerminalState& st, uint8_t attribute, std::string& out) const;
  // The terminal's own colours and no flags.
  void default_look(TerminalState& st, std::string& out) const;
  // `cell`, whose key is `key`, written at `row`, `column`.
  void put(TerminalState& st, int row, int column, Cell cell, CellKey key, std::string& out) const;
  void put_last_cell(TerminalState& st, const Screen& next, std::string& out) const;
  bool erase_rest(TerminalState& st, const Screen& next, const PageKeys& keys, int row, int column,
                  std::string& out) const;

  // The cursor went home to the terminal's top left: the page's cell 1,1 only where the page
  // stands there.
  void cursor_sent_home(TerminalState& st) const;

  WriterOptions options_;
  PageOrigin origin_;
  std::array<Look, 256> looks_;  // the look of every attribute
  std::array<std::string, 256> glyphs_;
  CellKeys cell_keys_;
};

}  // namespace ziruda
