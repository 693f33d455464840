#pragma once
// The plan of a frame: which of the ways to bring the terminal from what it shows to the next
// screen sends the fewest bytes. The page's rows 2 to 24 may be scrolled up or down first, where
// they show rows of the old page; a row may be shifted sideways by a column; the rest is
// written cell by cell. The candidates are drawn by the terminal writer on copies of what the
// terminal shows, and the shortest is taken.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/screen.h"
#include "terminal/terminal_writer.h"

namespace ziruda {

class FramePlanner {
 public:
  // The bytes that turn what `shown` says the terminal shows into `next`; `shown` then says
  // what the terminal shows. Where the terminal's contents are not known, it is cleared and
  // every cell drawn.
  std::string frame(const TerminalWriter& terminal, TerminalState& shown, const Screen& next);

 private:
  // One way to draw the frame: what it sends and what the terminal then shows.
  struct Candidate {
    TerminalState state;
    std::string bytes;
  };

  // The shortest frame that scrolls the page first, if one may pay.
  void try_scrolls(const TerminalWriter& terminal, const TerminalState& shown, const Screen& next,
                   KeyChanges changes, std::optional<Candidate>& best) const;
  // A hash of each of the page's rows, by row number.
  using RowHashes = std::array<uint64_t, screen_rows + 1>;
  // Does a scroll of `rows` by `shift` keep enough of them to be worth drawing?
  bool keeps_enough(const ScrolledRows& rows, const TerminalState& shown,
                    const RowHashes& shown_hashes, const RowHashes& next_hashes, int shift) const;
  // The frame drawn from `shown`, the page's rows scrolled by `shift` first (0: not).
  Candidate draw(const TerminalWriter& terminal, const TerminalState& shown, const Screen& next,
                 int shift) const;
  // Every row that differs, from `first_row` to the last, then those above it.
  void draw_rows(const TerminalWriter& terminal, TerminalState& st, const Screen& next,
                 int first_row, std::string& out) const;
  // Row `row` of the terminal shows row `next_row` of the next screen in its first `columns`.
  bool row_shows(const TerminalState& st, int row, int next_row, int columns) const;
  // A scrolled row moved sideways by one column (Left, Right) is moved rather than written: 1 to
  // the left, -1 to the right, 0 not.
  int sideways_shift(const TerminalWriter& terminal, const TerminalState& st, int row) const;

  PageKeys keys_{};  // the key of every cell of the screen being framed
};

}  // namespace ziruda
