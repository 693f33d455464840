#include "terminal/frame_planner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ziruda {

namespace {

// A row's hash: a sum of independent products, one odd factor for each four columns.
uint64_t hash_of(const CellKey* row) {
  uint64_t h = 0;
  for (int c = 0; c < screen_columns; c += 4) {
    uint64_t four;
    std::memcpy(&four, row + c, sizeof four);
    h += (four + 1) * (0x9E3779B97F4A7C15ull + 2ull * static_cast<uint64_t>(c));
  }
  return h;
}

}  // namespace

bool FramePlanner::row_shows(const TerminalState& st, int row, int next_row, int columns) const {
  const auto shown = st.cells.begin() + std::ptrdiff_t(cell_index(row, 1));
  return std::equal(shown, shown + columns,
                    keys_.begin() + std::ptrdiff_t(cell_index(next_row, 1)));
}

int FramePlanner::sideways_shift(const TerminalWriter& terminal, const TerminalState& st,
                                 int row) const {
  const WriterOptions& options = terminal.options();
  // On a wider terminal a delete or an insert would move the cells beside the page as well.
  if (terminal.shown_columns() != screen_columns || options.terminal_columns != screen_columns)
    return 0;
  auto shown = [&](int c) { return st.cell(row, c); };
  auto wanted = [&](int c) { return keys_[cell_index(row, c)]; };
  int same = 0;
  for (int c = 1; c <= screen_columns; ++c) same += shown(c) == wanted(c);
  if (same > screen_columns - 8) return 0;  // a few cells: written as they are
  int left = 0, right = 0;
  for (int c = 1; c < screen_columns; ++c) {
    left += shown(c + 1) == wanted(c);
    right += shown(c) == wanted(c + 1);
  }
  const int least = screen_columns / 2;
  if (left >= least && left > same + 8) return 1;
  if (right >= least && right > same + 8) return -1;
  return 0;
}

void FramePlanner::draw_rows(const TerminalWriter& terminal, TerminalState& st, const Screen& next,
                             int first_row, std::string& out) const {
  // Cells beyond a terminal smaller than the page are left out: written, they would wrap and
  // scroll.
  const int rows = terminal.shown_rows(), columns = terminal.shown_columns();
  first_row = std::clamp(first_row, 1, rows);
  for (int i = 0; i < rows; ++i) {
    const int r = (first_row - 1 + i) % rows + 1;
    if (row_shows(st, r, r, columns)) continue;
    const ScrolledRows& page = terminal.options().scrolled_rows;
    if (page.first != 0 && r >= page.first && r <= page.last)
      if (const int by = sideways_shift(terminal, st, r)) terminal.shift_row(st, r, by, out);
    terminal.write_row(st, next, keys_, r, out);
  }
}

FramePlanner::Candidate FramePlanner::draw(const TerminalWriter& terminal,
                                           const TerminalState& shown, const Screen& next,
                                           int shift) const {
  Candidate candidate{shown, {}};
  int first_row = 1;
  if (shift != 0) {
    terminal.scroll_page(candidate.state, next, keys_, shift, candidate.bytes);
    // From the rows it brought in, where the cursor is.
    const ScrolledRows& page = terminal.options().scrolled_rows;
    first_row = shift > 0 ? page.last - shift + 1 : page.first;
  }
  draw_rows(terminal, candidate.state, next, first_row, candidate.bytes);
  terminal.place_cursor(candidate.state, next, candidate.bytes);
  return candidate;
}

bool FramePlanner::keeps_enough(const ScrolledRows& page, const TerminalState& shown,
                                const RowHashes& shown_hashes, const RowHashes& next_hashes,
                                int shift) const {
  // The rows that stay on the page, at least half of them, show rows of the new page: by their
  // hashes first, so that most shifts cost no comparison of cells.
  const int from = std::max(page.first, page.first - shift);
  const int to = std::min(page.last, page.last - shift);
  auto enough = [&](int matching) {
    return matching > 0 && matching * 2 >= page.count() - std::abs(shift);
  };
  int matching = 0;
  for (int r = from; r <= to; ++r) matching += shown_hashes[r + shift] == next_hashes[r];
  if (!enough(matching)) return false;
  matching = 0;
  for (int r = from; r <= to; ++r)
    matching +=
        shown_hashes[r + shift] == next_hashes[r] && row_shows(shown, r + shift, r, screen_columns);
  return enough(matching);
}

void FramePlanner::try_scrolls(const TerminalWriter& terminal, const TerminalState& shown,
                               const Screen& next, KeyChanges changes,
                               std::optional<Candidate>& best) const {
  // A scroll brings in whole rows to write and moves the cursor: a smaller change is never
  // cheaper by scrolling.
  constexpr int least_scroll_cells = 24;
  const WriterOptions& options = terminal.options();
  const ScrolledRows& page = options.scrolled_rows;
  if (page.count() == 0 || changes.cells <= least_scroll_cells ||
      options.columns != screen_columns || options.terminal_rows < screen_rows)
    return;
  const int page_height = page.count();
  // The page's rows by their hashes, so that the search over every shift compares few rows cell
  // by cell.
  RowHashes shown_hashes{}, next_hashes{};
  for (int r = page.first; r <= page.last; ++r) {
    shown_hashes[r] = hash_of(&shown.cells[cell_index(r, 1)]);
    next_hashes[r] = hash_of(&keys_[cell_index(r, 1)]);
  }
  for (int shift = -(page_height - 1); shift <= page_height; ++shift) {
    if (shift == 0) continue;
    // All rows moved out (a page on): they all come in blank, none needs an erase. That writes
    // every glyph of the page: never shorter than a scroll that sends less, nor than writing
    // a page that changed in less than half its cells.
    if (std::abs(shift) == page_height) {
      if (!options.erase_keeps_background || options.colours == ColourDepth::mono ||
          changes.cells < page_height * screen_columns / 2 ||
          (best && best->bytes.size() <= std::size_t(changes.glyphs)))
        continue;
    } else if (!keeps_enough(page, shown, shown_hashes, next_hashes, shift)) {
      continue;
    }
    Candidate candidate = draw(terminal, shown, next, shift);
    if (!best || candidate.bytes.size() < best->bytes.size()) best = std::move(candidate);
  }
}

std::string FramePlanner::frame(const TerminalWriter& terminal, TerminalState& shown,
                                const Screen& next) {
  const KeyChanges changes = terminal.cell_keys().take_keys(next, shown.cells, keys_);
  if (!shown.known) {
    std::string out;
    terminal.clear(shown, out);
    draw_rows(terminal, shown, next, 1, out);
    terminal.place_cursor(shown, next, out);
    return out;
  }
  std::optional<Candidate> best;
  try_scrolls(terminal, shown, next, changes, best);
  // Without scrolling, unless a scroll already sends less than such a frame could.
  if (!best || best->bytes.size() >= std::size_t(changes.glyphs)) {
    Candidate plain = draw(terminal, shown, next, 0);
    if (!best || plain.bytes.size() <= best->bytes.size()) best = std::move(plain);
  }
  shown = best->state;
  return std::move(best->bytes);
}

}  // namespace ziruda
