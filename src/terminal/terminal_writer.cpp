#include "terminal/terminal_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace ziruda {

namespace {

std::size_t digits(int n) {
  std::size_t count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

void append_number(std::string& out, int n) {
  char text[12];
  const auto end = std::to_chars(text, text + sizeof text, n).ptr;
  out.append(text, end);
}

// A control sequence: ESC [, the number unless it is 1 (the default), the final byte.
void append_control(std::string& out, int n, char final_byte) {
  out += "\x1b[";
  if (n != 1) append_number(out, n);
  out += final_byte;
}

}  // namespace

PageOrigin page_origin(const WriterOptions& o) {
  if (o.columns != screen_columns || o.terminal_rows < screen_rows ||
      o.terminal_columns < screen_columns)
    return {};
  return {(o.terminal_rows - screen_rows) / 2, (o.terminal_columns - screen_columns) / 2};
}

bool page_fits(const WriterOptions& o) {
  return o.terminal_rows >= screen_rows && o.terminal_columns >= o.columns;
}

std::string small_terminal_notice(int rows, int columns) {
  const std::string notice =
      "needs 80 x 25; now " + std::to_string(columns) + " x " + std::to_string(rows);
  return notice.substr(0, static_cast<std::size_t>(std::max(columns, 0)));
}

TerminalWriter::TerminalWriter(const WriterOptions& options)
    : options_(options), origin_(page_origin(options)), cell_keys_(options.colours, options.utf8) {
  for (int i = 0; i < 256; ++i) {
    looks_[i] = look_for(uint8_t(i), options.colours);
    glyphs_[i] = glyph_text(uint8_t(i), options.utf8);
  }
}

const std::string& TerminalWriter::glyph_of(Cell cell) const {
  if (cell_keys_.invisible(cell.attribute)) return glyphs_[' '];
  return glyphs_[cell.character];
}

bool TerminalWriter::look_fits_blank(const TerminalState& st, CellKey key, bool erasing) const {
  if (!st.look_known || st.look.reverse || st.look.underline) return false;
  const bool blink = (key & 0x80) != 0;
  if (st.look.blink != blink || (erasing && blink)) return false;
  return options_.colours == ColourDepth::mono || st.look.bg == look_of(uint8_t(key & 0xFF)).bg;
}

void TerminalWriter::set_look(TerminalState& st, uint8_t attribute, std::string& out) const {
  if (st.look_known && attribute == st.look_attribute) return;
  const Look& want = look_of(attribute);
  if (st.look_known && st.look == want) {
    st.look_attribute = attribute;
    return;
  }
  out += look_sequence(want, st.look_known ? &st.look : nullptr);
  st.look = want;
  st.look_known = true;
  st.look_attribute = attribute;
}

void TerminalWriter::default_look(TerminalState& st, std::string& out) const {
  out += "\x1b[m";
  st.look = Look{};
  st.look_known = true;
  st.look_attribute = -1;
}

TerminalWriter::Move TerminalWriter::plan_move(const TerminalState& st, int row, int column) const {
  if (st.row == row && st.column == column && !st.pending_wrap) return {Move::none, 0};
  // An absolute move: ESC [ row ; column H, either number left out where it is 1.
  const int at_row = row + origin_.rows_before, at_column = column + origin_.columns_before;
  Move best{Move::absolute, 3};
  if (at_row != 1 || at_column != 1) best.size += digits(at_row);
  if (at_column != 1) best.size += 1 + digits(at_column);
  auto consider = [&](Move::How how, std::size_t size) {
    if (size < best.size) best = {how, size};
  };
  if (st.row == 0 || st.column == 0) return best;
  // A line feed on the last row of a scrolling region scrolls it.
  const int last_page_row = options_.scrolled_rows.last;
  const bool feeds_scroll =
      st.region != TerminalState::Region::whole && st.row <= last_page_row && row > last_page_row;
  // A carriage return goes to the terminal's first column: the page's only where it stands there.
  if (column == 1 && row >= st.row && !feeds_scroll && origin_.columns_before == 0)
    consider(Move::lines, 1 + std::size_t(row - st.row));
  if (row != st.row || st.pending_wrap) return best;
  if (column > st.column) {
    const int n = column - st.column;
    consider(Move::forward, n == 1 ? 3 : 3 + digits(n));
    // Writing the cells in between again, when they are known and in the current look.
    if (!st.look_known) return best;
    std::size_t again = 0;
    for (int c = st.column; c < column; ++c) {
      const CellKey shown = st.cell(row, c);
      if (shown == unknown_cell) return best;
      if (cell_keys_.is_blank(shown)) {
        if (!look_fits_blank(st, shown, false)) return best;
        again += 1;
      } else {
        if (!(look_of(uint8_t(shown & 0xFF)) == st.look)) return best;
        again += glyph_of(shown).size();
      }
      if (again >= best.size) return best;
    }
    consider(Move::again, again);
  } else if (column < st.column) {
    const int n = st.column - column;
    consider(Move::back, n == 1 ? 3 : 3 + digits(n));
  }
  return best;
}

void TerminalWriter::move_to(TerminalState& st, int row, int column, std::string& out) const {
  const Move move = plan_move(st, row, column);
  switch (move.how) {
    case Move::none:
      return;
    case Move::absolute: {
      const int at_row = row + origin_.rows_before, at_column = column + origin_.columns_before;
      out += "\x1b[";
      if (at_row != 1 || at_column != 1) append_number(out, at_row);
      if (at_column != 1) {
        out += ';';
        append_number(out, at_column);
      }
      out += 'H';
      break;
    }
    case Move::lines:
      out += '\r';
      out.append(std::size_t(row - st.row), '\n');
      break;
    case Move::forward:
      append_control(out, column - st.column, 'C');
      break;
    case Move::back:
      append_control(out, st.column - column, 'D');
      break;
    case Move::again:
      for (int c = st.column; c < column; ++c) {
        const CellKey shown = st.cell(row, c);
        if (cell_keys_.is_blank(shown))
          out += ' ';
        else
          out += glyph_of(shown);
      }
      break;
  }
  st.row = row;
  st.column = column;
  st.pending_wrap = false;
}

void TerminalWriter::put(TerminalState& st, int row, int column, Cell cell, CellKey key,
                         std::string& out) const {
  // Most cells follow the one before in its look: they need their glyph alone.
  const bool follows = st.row == row && st.column == column && !st.pending_wrap && st.look_known &&
                       cell.attribute == st.look_attribute;
  if (!follows) {
    move_to(st, row, column, out);
    if (!cell_keys_.is_blank(key) || !look_fits_blank(st, key, false))
      set_look(st, cell.attribute, out);
  }
  const std::string& glyph = glyph_of(cell);
  if (glyph.size() == 1)
    out.push_back(glyph[0]);
  else
    out += glyph;
  st.cell(row, column) = key;
  if (column >= shown_columns()) {
    // The cursor stays on the last column with a wrap pending; only an absolute move, or a
    // carriage return, is sure to land where it is meant to from there. A terminal without
    // that pending state has wrapped already: its cursor is somewhere else.
    st.pending_wrap = true;
    if (!options_.last_column_holds) st.row = st.column = 0;
  } else {
    st.column = column + 1;
  }
}

// The bottom right cell of a terminal that would scroll when it is written: the glyph goes into
// column 79, an inserted blank pushes it to column 80, and column 79 is written again.
void TerminalWriter::put_last_cell(TerminalState& st, const Screen& next, std::string& out) const {
  const int row = shown_rows(), column = shown_columns();
  const Cell last = next.cell(row, column);
  const Cell before = next.cell(row, column - 1);
  // Terminals insert nothing on a row outside the scrolling region.
  whole_screen_region(st, out);
  move_to(st, row, column - 1, out);
  set_look(st, last.attribute, out);
  out += glyph_of(last);
  out += "\x1b[D\x1b[@";
  set_look(st, before.attribute, out);
  out += glyph_of(before);
  st.cell(row, column) = cell_keys_.key_of(last);
  st.cell(row, column - 1) = cell_keys_.key_of(before);
  st.column = column;
  st.pending_wrap = true;
}

// The rest of the row from `column` on is blanks of one look, and at least three of them are not
// shown yet: one erase (3 bytes) writes them all. Only where the terminal erases in the current
// background, and for a look that erasing gives exactly (colours only).
bool TerminalWriter::erase_rest(TerminalState& st, const Screen& next, const PageKeys& keys,
                                int row, int column, std::string& out) const {
  if (!options_.erase_keeps_background || options_.colours == ColourDepth::mono) return false;
  const Cell want = next.cell(row, column);
  const CellKey key = keys[cell_index(row, column)];
  if (!cell_keys_.is_blank(key) || (want.attribute & 0x80) != 0) return false;
  const int columns = shown_columns();
  if (columns < screen_columns || options_.terminal_columns != screen_columns) return false;
  int differing = 0;
  for (int c = column; c <= columns; ++c) {
    if (keys[cell_index(row, c)] != key) return false;
    differing += st.cell(row, c) != key;
  }
  if (differing < 3) return false;
  move_to(st, row, column, out);
  if (!look_fits_blank(st, key, true)) set_look(st, want.attribute, out);
  out += "\x1b[K";
  for (int c = column; c <= columns; ++c) st.cell(row, c) = key;
  return true;
}

void TerminalWriter::write_row(TerminalState& st, const Screen& next, const PageKeys& keys, int row,
                               std::string& out) const {
  // Cells beyond a terminal smaller than the page are left out: written, they would wrap and
  // scroll.
  const int columns = shown_columns();
  const bool guard_last = !options_.last_column_holds && row == shown_rows() &&
                          options_.terminal_rows <= screen_rows &&
                          options_.terminal_columns <= options_.columns;
  // Where the row's rest is blanks of one look: an erase can write them all at once.
  const CellKey last_key = keys[cell_index(row, columns)];
  int blank_tail = columns + 1;
  while (blank_tail > 1 && cell_keys_.is_blank(last_key) &&
         keys[cell_index(row, blank_tail - 1)] == last_key)
    --blank_tail;
  for (int c = 1; c <= columns; ++c) {
    if (st.cell(row, c) == keys[cell_index(row, c)]) continue;
    if (guard_last && c >= columns - 1) {
      put_last_cell(st, next, out);
      return;
    }
    if (c >= blank_tail && erase_rest(st, next, keys, row, c, out)) return;
    put(st, row, c, next.cell(row, c), keys[cell_index(row, c)], out);
  }
}

// One delete or insert of a character at the row's start moves what the terminal shows.
void TerminalWriter::shift_row(TerminalState& st, int row, int by, std::string& out) const {
  move_to(st, row, 1, out);
  out += by > 0 ? "\x1b[P" : "\x1b[@";
  const auto first = st.cells.begin() + std::ptrdiff_t(cell_index(row, 1));
  const auto end = first + screen_columns;
  if (by > 0) {
    std::move(first + 1, end, first);
    end[-1] = unknown_cell;
  } else {
    std::move_backward(first, end - 1, end);
    first[0] = unknown_cell;
  }
}

void TerminalWriter::cursor_sent_home(TerminalState& st) const {
  const bool page_home = origin_ == PageOrigin{};
  st.row = st.column = page_home ? 1 : 0;
  st.pending_wrap = false;
}

void TerminalWriter::clear(TerminalState& st, std::string& out) const {
  st = TerminalState{};
  st.known = true;
  // Resetting the scrolling region sends the cursor home.
  out += "\x1b[0m\x1b[r\x1b[2J";
  st.region = TerminalState::Region::whole;
  cursor_sent_home(st);
}

void TerminalWriter::notice(TerminalState& st, std::string& out) const {
  st = TerminalState{};
  const int rows = options_.terminal_rows, columns = options_.terminal_columns;
  const std::string text = small_terminal_notice(rows, columns);
  out += "\x1b[0m\x1b[r\x1b[2J\x1b[?25l\x1b[";
  append_number(out, 1 + std::max(rows - 1, 0) / 2);
  out += ';';
  append_number(out, 1 + std::max(columns - static_cast<int>(text.size()), 0) / 2);
  out += 'H';
  out += text;
}

void TerminalWriter::scroll_page(TerminalState& st, const Screen& next, const PageKeys& keys,
                                 int shift, std::string& out) const {
  const int first_page_row = options_.scrolled_rows.first;
  const int last_page_row = options_.scrolled_rows.last;
  if (st.region != TerminalState::Region::page) {
    // Setting the region sends the cursor home.
    out += "\x1b[";
    append_number(out, first_page_row + origin_.rows_before);
    out += ';';
    append_number(out, last_page_row + origin_.rows_before);
    out += 'r';
    st.region = TerminalState::Region::page;
    cursor_sent_home(st);
  }
  // Up: line feeds on the region's last row, or deleting rows at its first; down: reverse
  // indexes on its first row, or inserting rows there (the shorter). Both bring in blank rows.
  // From a pending wrap, a carriage return first, so that no terminal wraps.
  const int n = std::abs(shift);
  std::string lines;
  append_control(lines, n, shift > 0 ? 'M' : 'L');
  auto move_cost = [&](int row) {
    return st.row == row && st.column != 0 && !st.pending_wrap ? 0 : plan_move(st, row, 1).size;
  };
  // Up, the cursor goes on from the first row brought in: the region's last row, or further up.
  const std::size_t from_last = shift > 1 ? 3 + digits(last_page_row - n + 1) : 0;
  const std::size_t from_first =
      last_page_row - n + 1 > first_page_row ? 3 + digits(last_page_row - n + 1) : 0;
  const bool by_index = shift > 0 ? move_cost(last_page_row) + std::size_t(n) + from_last <=
                                        move_cost(first_page_row) + lines.size() + from_first
                                  : std::size_t(2 * n) <= lines.size();
  const int edge = shift > 0 && by_index ? last_page_row : first_page_row;
  // Lines go in and out at the first column (where some terminals put the cursor).
  if (st.row != edge || st.column == 0 || st.pending_wrap || (!by_index && st.column != 1))
    move_to(st, edge, 1, out);
  // A terminal that erases in the current background brings the rows in as blanks of it: in
  // the look of the blanks the first new row ends with, they need no erase of their own.
  const int first_new = shift > 0 ? last_page_row - n + 1 : first_page_row;
  CellKey brought_in = unknown_cell;
  const CellKey fill = keys[cell_index(first_new, screen_columns)];
  const uint8_t fill_attribute = next.cell(first_new, screen_columns).attribute;
  if (options_.erase_keeps_background && options_.colours != ColourDepth::mono &&
      options_.terminal_columns == screen_columns && cell_keys_.is_blank(fill) &&
      (fill_attribute & 0x80) == 0) {
    if (!look_fits_blank(st, fill, true)) {
      // The row's first cell may have a look of the same background: it is needed next.
      const uint8_t first = next.cell(first_new, 1).attribute;
      const Look& look = look_of(first);
      const bool first_fits =
          !look.reverse && !look.underline && !look.blink && look.bg == look_of(fill_attribute).bg;
      set_look(st, first_fits ? first : fill_attribute, out);
    }
    brought_in = fill;
  }
  // The rows come in across the whole width: beside the page in the terminal's own colours.
  if (options_.terminal_columns > screen_columns && !(st.look_known && st.look == Look{}))
    default_look(st, out);
  if (by_index) {
    for (int i = 0; i < n; ++i) out += shift > 0 ? "\n" : "\x1bM";
  } else {
    out += lines;
    // Inserting or deleting lines leaves the cursor in the terminal's first column.
    if (origin_.columns_before != 0) st.column = 0;
  }
  const auto row_start = [&](int row) {
    return st.cells.begin() + std::ptrdiff_t(cell_index(row, 1));
  };
  if (shift > 0) {
    std::move(row_start(first_page_row + n), row_start(last_page_row + 1),
              row_start(first_page_row));
    std::fill(row_start(last_page_row + 1 - n), row_start(last_page_row + 1), brought_in);
  } else {
    std::move_backward(row_start(first_page_row), row_start(last_page_row + 1 - n),
                       row_start(last_page_row + 1));
    std::fill(row_start(first_page_row), row_start(first_page_row + n), brought_in);
  }
}

void TerminalWriter::place_cursor(TerminalState& st, const Screen& next, std::string& out) const {
  if (next.cursor_on_screen() && next.cursor_row <= shown_rows()) {
    move_to(st, next.cursor_row, std::min(next.cursor_column, shown_columns()), out);
    if (st.cursor_visible != 1) out += "\x1b[?25h";
    st.cursor_visible = 1;
  } else {
    if (st.cursor_visible != 0) out += "\x1b[?25l";
    st.cursor_visible = 0;
  }
}

void TerminalWriter::whole_screen_region(TerminalState& st, std::string& out) const {
  if (st.region == TerminalState::Region::whole) return;
  out += "\x1b[r";  // which sends the cursor home
  st.region = TerminalState::Region::whole;
  cursor_sent_home(st);
}

void TerminalWriter::hand_back(TerminalState& st, bool below_page, std::string& out) const {
  if (below_page) {
    out += "\x1b[";
    append_number(out, screen_rows + 1 + origin_.rows_before);
    out += 'H';
    st.row = screen_rows + 1;
    st.column = 1;
  }
  out += "\x1b[0m";
  st.look_known = false;
}

}  // namespace ziruda
