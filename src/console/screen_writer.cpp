#include "console/screen_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "console/cp437.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ziruda {

namespace {

constexpr int first_page_row = 2, last_page_row = 24;

// The PC palette: colours 0 to 15 as the colour adapter shows them.
constexpr uint32_t pc_palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A PC colour's ANSI number: the PC counts blue as bit 0 and red as bit 2, ANSI the other way.
int ansi_of(int pc) {
  return (pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

std::string ascii_stand_in(char32_t c) {
  if (c < 0x80) return std::string(1, char(c));
  switch (c) {
    case 0x00A0:
      return " ";
    case 0x2500:
    case 0x2550:
      return "-";
    case 0x2502:
    case 0x2551:
      return "|";
    case 0x2190:
    case 0x25C4:
      return "<";
    case 0x2192:
    case 0x25BA:
      return ">";
    case 0x2191:
    case 0x25B2:
      return "^";
    case 0x2193:
    case 0x25BC:
      return "v";
    default:
      break;
  }
  if (c >= 0x2500 && c <= 0x257F) return "+";  // corners, tees and crossings of the box lines
  return "?";
}

// How many bits of a byte are set (without a popcount instruction to count them).
constexpr auto bits_in = [] {
  std::array<uint8_t, 256> table{};
  for (int i = 1; i < 256; ++i)
    table[std::size_t(i)] = uint8_t(table[std::size_t(i / 2)] + (i & 1));
  return table;
}();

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

}  // namespace

std::string glyph_text(uint8_t character, bool utf8) {
  const char32_t c = cp437_to_unicode[character];
  // Control codes never reach the terminal: the table gives every byte below 32 a glyph.
  return utf8 ? utf8_of(c) : ascii_stand_in(c);
}

ScreenWriter::ScreenWriter(const WriterOptions& options) : options_(options) {
  for (int i = 0; i < 256; ++i) looks_[i] = look_for(static_cast<uint8_t>(i));
  for (int i = 0; i < 256; ++i) {
    glyphs_[i] = glyph_text(static_cast<uint8_t>(i), options.utf8);
    blank_character_[i] = glyphs_[i] == " " ? -1 : 0;
    blank_attribute_[i] = options.colours == ColourDepth::mono && (i & 0x77) == 0 ? -1 : 0;
    // Underlined or reversed, a blank shows its foreground; otherwise only its background and
    // blinking (which some terminals show as a bright background) can be seen.
    const Look& look = look_of(static_cast<uint8_t>(i));
    blank_look_[i] = !look.reverse && !look.underline ? -1 : 0;
    blank_seen_[i] = options.colours == ColourDepth::mono ? i & 0x80 : i & 0xF0;
  }
  // The blanks as the eight-cells-at-a-time key reckoning takes them: 0, 32 and perhaps 255
  // show as blanks, in every attribute, whose key is a space in its background and blinking.
  blank_third_ = blank_character_[255] != 0 ? 255 : ' ';
  simple_blanks_ = options.colours != ColourDepth::mono;
  for (int i = 0; i < 256; ++i) {
    const bool blank = i == 0 || i == ' ' || i == blank_third_;
    if ((blank_character_[i] != 0) != blank || blank_attribute_[i] != 0 || blank_look_[i] != -1 ||
        blank_seen_[i] != (i & 0xF0))
      simple_blanks_ = false;
  }
}

bool ScreenWriter::look_fits_blank(const State& st, Key key, bool erasing) const {
  if (!st.look_known || st.look.reverse || st.look.underline) return false;
  const bool blink = (key & 0x80) != 0;
  if (st.look.blink != blink || (erasing && blink)) return false;
  return options_.colours == ColourDepth::mono || st.look.bg == look_of(uint8_t(key & 0xFF)).bg;
}

ScreenWriter::Look ScreenWriter::look_for(uint8_t attribute) const {
  Look look;
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  look.blink = (attribute & 0x80) != 0;
  switch (options_.colours) {
    case ColourDepth::ansi16:
      look.fg = fg < 8 ? ansi_of(fg) : 8 + ansi_of(fg - 8);
      look.bg = ansi_of(bg);
      break;
    case ColourDepth::truecolor:
      look.fg = 256 + static_cast<int>(pc_palette[fg]);
      look.bg = 256 + static_cast<int>(pc_palette[bg]);
      break;
    case ColourDepth::mono:
      // As the monochrome adapter shows it: black on light grey is reverse, black on black
      // invisible (drawn as a blank), a foreground of 1 underlined, bit 3 bright.
      if ((fg & 7) == 0 && bg == 7) {
        look.reverse = true;
        look.bold = (fg & 8) != 0;
      } else if ((fg & 7) != 0 || bg != 0) {
        look.bold = (fg & 8) != 0;
        look.underline = (fg & 7) == 1;
      }
      break;
  }
  return look;
}

const std::string& ScreenWriter::glyph_of(Cell cell) const {
  if (options_.colours == ColourDepth::mono && (cell.attribute & 0x77) == 0x00) return glyphs_[' '];
  return glyphs_[cell.character];
}

namespace {

void add_colour(std::string& parts, int colour, bool foreground) {
  if (!parts.empty()) parts += ';';
  if (colour < 0) {
    parts += foreground ? "39" : "49";
  } else if (colour >= 256) {
    const int rgb = colour - 256;
    parts += foreground ? "38;2;" : "48;2;";
    append_number(parts, (rgb >> 16) & 0xFF);
    parts += ';';
    append_number(parts, (rgb >> 8) & 0xFF);
    parts += ';';
    append_number(parts, rgb & 0xFF);
  } else if (colour < 8) {
    append_number(parts, (foreground ? 30 : 40) + colour);
  } else {
    append_number(parts, (foreground ? 90 : 100) + colour - 8);
  }
}

void add_flag(std::string& parts, bool on, const char* set, const char* reset) {
  if (!parts.empty()) parts += ';';
  parts += on ? set : reset;
}

}  // namespace

void ScreenWriter::set_look(State& st, uint8_t attribute, std::string& out) const {
  if (st.look_known && attribute == st.look_attribute) return;
  const Look& want = look_of(attribute);
  if (st.look_known && st.look == want) {
    st.look_attribute = attribute;
    return;
  }
  // From the reset state: everything that differs from the terminal's defaults.
  std::string full = "0";
  if (want.fg >= 0) add_colour(full, want.fg, true);
  if (want.bg >= 0) add_colour(full, want.bg, false);
  if (want.bold) full += ";1";
  if (want.underline) full += ";4";
  if (want.blink) full += ";5";
  if (want.reverse) full += ";7";
  std::string changes;
  if (st.look_known) {
    const Look& had = st.look;
    if (want.fg != had.fg) add_colour(changes, want.fg, true);
    if (want.bg != had.bg) add_colour(changes, want.bg, false);
    // SGR 22 ends bold and faint alike.
    if (want.bold != had.bold) add_flag(changes, want.bold, "1", "22");
    if (want.underline != had.underline) add_flag(changes, want.underline, "4", "24");
    if (want.blink != had.blink) add_flag(changes, want.blink, "5", "25");
    if (want.reverse != had.reverse) add_flag(changes, want.reverse, "7", "27");
  }
  const std::string& parts = (!st.look_known || full.size() < changes.size()) ? full : changes;
  out += "\x1b[";
  out += parts == "0" ? "" : parts;
  out += 'm';
  st.look = want;
  st.look_known = true;
  st.look_attribute = attribute;
}

ScreenWriter::Move ScreenWriter::plan_move(const State& st, int row, int column) const {
  if (st.row == row && st.column == column && !st.pending_wrap) return {Move::none, 0};
  // An absolute move: ESC [ row ; column H, either number left out where it is 1.
  Move best{Move::absolute, 3};
  if (row != 1 || column != 1) best.size += digits(row);
  if (column != 1) best.size += 1 + digits(column);
  auto consider = [&](Move::How how, std::size_t size) {
    if (size < best.size) best = {how, size};
  };
  if (st.row == 0 || st.column == 0) return best;
  // A line feed on the last row of a scrolling region scrolls it.
  const bool feeds_scroll =
      st.region != Region::whole && st.row <= last_page_row && row > last_page_row;
  if (column == 1 && row >= st.row && !feeds_scroll)
    consider(Move::lines, 1 + std::size_t(row - st.row));
  if (row != st.row || st.pending_wrap) return best;
  if (column > st.column) {
    const int n = column - st.column;
    consider(Move::forward, n == 1 ? 3 : 3 + digits(n));
    // Writing the cells in between again, when they are known and in the current look.
    if (!st.look_known) return best;
    std::size_t again = 0;
    for (int c = st.column; c < column; ++c) {
      const Key shown = st.cells[std::size_t(Screen::offset(row, c) / 2)];
      if (shown == unknown) return best;
      if (is_blank(shown)) {
        if (!look_fits_blank(st, shown, false)) return best;
        again += 1;
      } else {
        if (!(look_of(uint8_t(shown & 0xFF)) == st.look)) return best;
        again += glyph_of({uint8_t(shown >> 8), uint8_t(shown & 0xFF)}).size();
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

void ScreenWriter::move_to(State& st, int row, int column, std::string& out) const {
  const Move move = plan_move(st, row, column);
  switch (move.how) {
    case Move::none:
      return;
    case Move::absolute:
      out += "\x1b[";
      if (row != 1 || column != 1) append_number(out, row);
      if (column != 1) {
        out += ';';
        append_number(out, column);
      }
      out += 'H';
      break;
    case Move::lines:
      out += '\r';
      out.append(std::size_t(row - st.row), '\n');
      break;
    case Move::forward:
    case Move::back: {
      const int n = std::abs(column - st.column);
      out += "\x1b[";
      if (n > 1) append_number(out, n);
      out += move.how == Move::forward ? 'C' : 'D';
      break;
    }
    case Move::again:
      for (int c = st.column; c < column; ++c) {
        const Key shown = st.cells[std::size_t(Screen::offset(row, c) / 2)];
        if (is_blank(shown))
          out += ' ';
        else
          out += glyph_of({uint8_t(shown >> 8), uint8_t(shown & 0xFF)});
      }
      break;
  }
  st.row = row;
  st.column = column;
  st.pending_wrap = false;
}

void ScreenWriter::put(State& st, int row, int column, Cell cell, std::string& out) const {
  const Key key = key_of(cell);
  move_to(st, row, column, out);
  if (!is_blank(key) || !look_fits_blank(st, key, false)) set_look(st, cell.attribute, out);
  const std::string& glyph = glyph_of(cell);
  if (glyph.size() == 1)
    out.push_back(glyph[0]);
  else
    out += glyph;
  st.cells[std::size_t(Screen::offset(row, column) / 2)] = key;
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
void ScreenWriter::put_last_cell(State& st, const Screen& next, std::string& out) const {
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
  st.cells[std::size_t(Screen::offset(row, column) / 2)] = key_of(last);
  st.cells[std::size_t(Screen::offset(row, column - 1) / 2)] = key_of(before);
  st.column = column;
  st.pending_wrap = true;
}

void ScreenWriter::emit_cells(State& st, const Screen& next, std::string& out,
                              int first_row) const {
  // Cells beyond a terminal smaller than the page are left out: written, they would wrap and
  // scroll.
  const int rows = shown_rows(), columns = shown_columns();
  const bool guard_last = !options_.last_column_holds && options_.terminal_rows <= screen_rows &&
                          options_.terminal_columns <= options_.columns;
  first_row = std::clamp(first_row, 1, rows);
  for (int i = 0; i < rows; ++i) {
    const int r = (first_row - 1 + i) % rows + 1;
    const auto shown_row = st.cells.begin() + Screen::offset(r, 1) / 2;
    if (std::equal(shown_row, shown_row + columns, next_keys_.begin() + Screen::offset(r, 1) / 2))
      continue;  // the row as it is shown
    if (r >= first_page_row && r <= last_page_row) shift_row(st, r, out);
    // Where the row's rest is blanks of one look: an erase can write them all at once.
    const Key last_key = next_key(r, columns);
    int blank_tail = columns + 1;
    while (blank_tail > 1 && is_blank(last_key) && next_key(r, blank_tail - 1) == last_key)
      --blank_tail;
    for (int c = 1; c <= columns; ++c) {
      const Cell want = next.cell(r, c);
      const std::size_t at = std::size_t(Screen::offset(r, c) / 2);
      const Key key = next_keys_[at];
      if (st.cells[at] == key) continue;
      if (guard_last && r == rows && c >= columns - 1) {
        put_last_cell(st, next, out);
        break;
      }
      if (c >= blank_tail && erase_rest(st, next, r, c, out)) break;
      // Most cells follow the one before in its look: their glyph alone.
      if (st.row == r && st.column == c && !st.pending_wrap && c < columns && st.look_known &&
          want.attribute == st.look_attribute && glyph_of(want).size() == 1) {
        out.push_back(glyph_of(want)[0]);
        st.cells[at] = key;
        st.column = c + 1;
        continue;
      }
      put(st, r, c, want, out);
    }
  }
}

// A page row scrolled sideways by one column (Left, Right): one delete or insert of a character
// at its start moves what the terminal shows, and only the cell that comes in is written.
void ScreenWriter::shift_row(State& st, int row, std::string& out) const {
  if (shown_columns() != screen_columns || options_.terminal_columns < screen_columns) return;
  auto shown = [&](int c) { return st.cells[std::size_t(Screen::offset(row, c) / 2)]; };
  auto wanted = [&](int c) { return next_key(row, c); };
  int same = 0;
  for (int c = 1; c <= screen_columns; ++c) same += shown(c) == wanted(c);
  if (same > screen_columns - 8) return;  // a few cells: written as they are
  int left = 0, right = 0;
  for (int c = 1; c < screen_columns; ++c) {
    left += shown(c + 1) == wanted(c);
    right += shown(c) == wanted(c + 1);
  }
  const int least = screen_columns / 2;
  if (left >= least && left > same + 8) {
    move_to(st, row, 1, out);
    out += "\x1b[P";
    for (int c = 1; c < screen_columns; ++c)
      st.cells[std::size_t(Screen::offset(row, c) / 2)] = shown(c + 1);
    st.cells[std::size_t(Screen::offset(row, screen_columns) / 2)] = unknown;
  } else if (right >= least && right > same + 8 && options_.terminal_columns == screen_columns) {
    // (On a wider terminal the insert would push column 80 out beside the page.)
    move_to(st, row, 1, out);
    out += "\x1b[@";
    for (int c = screen_columns; c > 1; --c)
      st.cells[std::size_t(Screen::offset(row, c) / 2)] = shown(c - 1);
    st.cells[std::size_t(Screen::offset(row, 1) / 2)] = unknown;
  }
}

// The rest of the row from `column` on is blanks of one look, and at least three of them are not
// shown yet: one erase (3 bytes) writes them all. Only where the terminal erases in the current
// background, and for a look that erasing gives exactly (colours only).
bool ScreenWriter::erase_rest(State& st, const Screen& next, int row, int column,
                              std::string& out) const {
  if (!options_.erase_keeps_background || options_.colours == ColourDepth::mono) return false;
  const Cell want = next.cell(row, column);
  const Key key = next_key(row, column);
  if (!is_blank(key) || (want.attribute & 0x80) != 0) return false;
  const int columns = shown_columns();
  if (columns < screen_columns || options_.terminal_columns != screen_columns) return false;
  int differing = 0;
  for (int c = column; c <= columns; ++c) {
    if (next_key(row, c) != key) return false;
    differing += st.cells[std::size_t(Screen::offset(row, c) / 2)] != key;
  }
  if (differing < 3) return false;
  move_to(st, row, column, out);
  if (!look_fits_blank(st, key, true)) set_look(st, want.attribute, out);
  out += "\x1b[K";
  for (int c = column; c <= columns; ++c) st.cells[std::size_t(Screen::offset(row, c) / 2)] = key;
  return true;
}

void ScreenWriter::place_cursor(State& st, const Screen& next, std::string& out) const {
  if (next.cursor_on_screen() && next.cursor_row <= shown_rows()) {
    move_to(st, next.cursor_row, std::min(next.cursor_column, shown_columns()), out);
    if (st.cursor_visible != 1) out += "\x1b[?25h";
    st.cursor_visible = 1;
  } else {
    if (st.cursor_visible != 0) out += "\x1b[?25l";
    st.cursor_visible = 0;
  }
}

void ScreenWriter::whole_screen_region(State& st, std::string& out) const {
  if (st.region == Region::whole) return;
  out += "\x1b[r";  // which sends the cursor home
  st.region = Region::whole;
  st.row = st.column = 1;
  st.pending_wrap = false;
}

void ScreenWriter::scroll_page(State& st, const Screen& next, int shift, std::string& out) const {
  if (st.region != Region::page) {
    // Setting the region sends the cursor home.
    out += "\x1b[";
    append_number(out, first_page_row);
    out += ';';
    append_number(out, last_page_row);
    out += 'r';
    st.region = Region::page;
    st.row = 1;
    st.column = 1;
    st.pending_wrap = false;
  }
  // Up: line feeds on the region's last row, or deleting rows at its first; down: reverse
  // indexes on its first row, or inserting rows there (the shorter). Both bring in blank rows.
  // From a pending wrap, a carriage return first, so that no terminal wraps.
  const int n = std::abs(shift);
  std::string lines = "\x1b[";
  if (n > 1) append_number(lines, n);
  lines += shift > 0 ? 'M' : 'L';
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
  Key brought_in = unknown;
  const Key fill = next_key(first_new, screen_columns);
  const uint8_t fill_attribute = next.cell(first_new, screen_columns).attribute;
  if (options_.erase_keeps_background && options_.colours != ColourDepth::mono &&
      options_.terminal_columns == screen_columns && is_blank(fill) &&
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
  if (options_.terminal_columns > screen_columns && !(st.look_known && st.look == Look{})) {
    // The rows come in across the whole width: beside the page in the terminal's own colours.
    out += "\x1b[m";
    st.look = Look{};
    st.look_known = true;
    st.look_attribute = -1;
  }
  if (by_index)
    for (int i = 0; i < n; ++i) out += shift > 0 ? "\n" : "\x1bM";
  else
    out += lines;
  auto row_cells = [&](int row) { return st.cells.begin() + Screen::offset(row, 1) / 2; };
  if (shift > 0) {
    std::move(row_cells(first_page_row + n), row_cells(last_page_row + 1),
              row_cells(first_page_row));
    std::fill(row_cells(last_page_row + 1 - n), row_cells(last_page_row + 1), brought_in);
  } else {
    std::move_backward(row_cells(first_page_row), row_cells(last_page_row + 1 - n),
                       row_cells(last_page_row + 1));
    std::fill(row_cells(first_page_row), row_cells(first_page_row + n), brought_in);
  }
}

void ScreenWriter::take_keys(const Screen& next, int& changed, int& changed_text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (simple_blanks_) {
    // Eight cells at a time: a cell is a blank when its character is 0, 32 or the one more
    // (255 where it shows as a blank, else 32 again); its key is then a space in its
    // background and blinking, else character << 8 | attribute.
    const __m128i low_byte = _mm_set1_epi16(0x00FF), zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi16(' '), third = _mm_set1_epi16(blank_third_);
    const __m128i seen = _mm_set1_epi16(0xF0), blank_space = _mm_set1_epi16(' ' << 8);
    for (; i + 8 <= next_keys_.size(); i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&next.bytes[2 * i]));
      const __m128i character = _mm_and_si128(v, low_byte);
      const __m128i attribute = _mm_srli_epi16(v, 8);
      const __m128i blank = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi16(character, space), _mm_cmpeq_epi16(character, zero)),
          _mm_cmpeq_epi16(character, third));
      const __m128i plain = _mm_or_si128(_mm_slli_epi16(character, 8), attribute);
      const __m128i blank_key = _mm_or_si128(blank_space, _mm_and_si128(attribute, seen));
      const __m128i keys =
          _mm_or_si128(_mm_andnot_si128(blank, plain), _mm_and_si128(blank, blank_key));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&next_keys_[i]), keys);
      const __m128i shown_keys =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(&shown().cells[i]));
      const __m128i same_keys = _mm_cmpeq_epi16(keys, shown_keys);
      const unsigned same = unsigned(_mm_movemask_epi8(_mm_packs_epi16(same_keys, zero))) & 0xFF;
      const unsigned blanks = unsigned(_mm_movemask_epi8(_mm_packs_epi16(blank, zero))) & 0xFF;
      const unsigned differ = ~same & 0xFF;
      changed += bits_in[differ];
      changed_text += bits_in[differ & ~blanks];
    }
  }
#endif
  for (; i < next_keys_.size(); ++i) {
    const Key want = key_of({next.bytes[2 * i], next.bytes[2 * i + 1]});
    next_keys_[i] = want;
    if (shown().cells[i] == want) continue;
    ++changed;
    changed_text += !is_blank(want);
  }
}

std::string ScreenWriter::frame(const Screen& next) {
  if (shown().known && last_screen_valid_ && next.bytes == last_screen_.bytes &&
      next.cursor_row == last_screen_.cursor_row &&
      next.cursor_column == last_screen_.cursor_column)
    return {};
  last_screen_ = next;
  last_screen_valid_ = true;
  // Cells to change, and the printable ones among them: each of those costs a byte at least
  // (blanks may go in one erase), a bound on what a frame without scrolling sends.
  int changed = 0, changed_text = 0;
  take_keys(next, changed, changed_text);
  std::string out;
  if (!shown().known) {
    shown() = State{};
    shown().known = true;
    shown().cells.fill(unknown);
    // Resetting the scrolling region sends the cursor home.
    out += "\x1b[0m\x1b[r\x1b[2J";
    shown().region = Region::whole;
    shown().row = 1;
    shown().column = 1;
    emit_cells(shown(), next, out);
    place_cursor(shown(), next, out);
    shown_hash_valid_ = false;
    return out;
  }
  // Candidates are built on copies of what the terminal shows, in the spare states; the
  // shortest becomes the one shown.
  int best = -1;
  auto spare = [&] {
    int i = 0;
    while (i == shown_ || i == best) ++i;
    return i;
  };
  std::array<uint64_t, screen_rows + 1> new_hash{};
  bool hashed = false;
  // The page moved up or down: rows 2 to 24 of the new page are rows of the old one, shifted.
  // A scroll brings in whole rows to write and moves the cursor: a smaller change is never
  // cheaper by scrolling.
  constexpr int least_scroll_cells = 24;
  if (changed > least_scroll_cells && options_.columns == screen_columns &&
      options_.terminal_rows >= screen_rows) {
    auto same_row = [&](int new_row, int old_row) {
      const auto shown_row = shown().cells.begin() + Screen::offset(old_row, 1) / 2;
      return std::equal(shown_row, shown_row + screen_columns,
                        next_keys_.begin() + Screen::offset(new_row, 1) / 2);
    };
    const int page = last_page_row - first_page_row + 1;
    // Rows are compared by a hash first, so the search over every shift costs 46 row hashes
    // rather than a comparison of every row with every other.
    // A sum of independent products, one odd factor for each four columns: no chain of
    // multiplications to wait for.
    auto hash_of = [](const Key* row) {
      uint64_t h = 0;
      for (int c = 0; c < screen_columns; c += 4) {
        uint64_t four;
        std::memcpy(&four, row + c, sizeof four);
        h += (four + 1) * (0x9E3779B97F4A7C15ull + 2ull * static_cast<uint64_t>(c));
      }
      return h;
    };
    // The rows shown are those of the last frame, whose hashes are kept where it showed them all.
    std::array<uint64_t, screen_rows + 1>& old_hash = shown_hash_;
    for (int r = first_page_row; r <= last_page_row; ++r) {
      if (!shown_hash_valid_)
        old_hash[std::size_t(r)] = hash_of(&shown().cells[std::size_t(Screen::offset(r, 1) / 2)]);
      new_hash[std::size_t(r)] = hash_of(&next_keys_[std::size_t(Screen::offset(r, 1) / 2)]);
    }
    hashed = true;
    for (int shift = -(page - 1); shift <= page; ++shift) {
      if (shift == 0) continue;
      // The rows that stay on the page, by their hashes first, then cell by cell.
      const int from = std::max(first_page_row, first_page_row - shift);
      const int to = std::min(last_page_row, last_page_row - shift);
      auto enough = [&](int matching) {
        return matching > 0 && matching * 2 >= page - std::abs(shift);
      };
      int matching = 0;
      for (int r = from; r <= to; ++r)
        matching += old_hash[std::size_t(r + shift)] == new_hash[std::size_t(r)];
      if (enough(matching)) {
        matching = 0;
        for (int r = from; r <= to; ++r)
          matching += old_hash[std::size_t(r + shift)] == new_hash[std::size_t(r)] &&
                      same_row(r, r + shift);
      }
      // All rows moved out (a page on): they all come in blank, none needs an erase.
      const bool all_out = std::abs(shift) == page;
      if (!all_out && !enough(matching)) continue;
      // That writes every glyph of the page: never shorter than a scroll that sends less.
      if (all_out && (!options_.erase_keeps_background || options_.colours == ColourDepth::mono ||
                      changed < page * screen_columns / 2 ||
                      (best >= 0 && out.size() <= static_cast<std::size_t>(changed_text))))
        continue;
      const int k = spare();
      State& st = states_[std::size_t(k)];
      st = shown();
      std::string candidate;
      candidate.reserve(2 * page_bytes);
      scroll_page(st, next, shift, candidate);
      // From the rows it brought in, where the cursor is.
      emit_cells(st, next, candidate, shift > 0 ? last_page_row - shift + 1 : first_page_row);
      place_cursor(st, next, candidate);
      if (best < 0 || candidate.size() < out.size()) {
        out = std::move(candidate);
        best = k;
      }
    }
  }
  // Without scrolling, unless a scroll already sends less than such a frame could.
  if (best < 0 || out.size() >= static_cast<std::size_t>(changed_text)) {
    const int k = spare();
    State& st = states_[std::size_t(k)];
    st = shown();
    std::string plain;
    plain.reserve(2 * page_bytes);
    emit_cells(st, next, plain);
    place_cursor(st, next, plain);
    if (best < 0 || plain.size() <= out.size()) {
      out = std::move(plain);
      best = k;
    }
  }
  shown_ = best;
  // The page rows now shown are the new ones where every cell was written.
  const auto page_start = std::size_t(Screen::offset(first_page_row, 1) / 2);
  const auto page_end = std::size_t(Screen::offset(last_page_row + 1, 1) / 2);
  shown_hash_valid_ =
      hashed && std::equal(shown().cells.begin() + page_start, shown().cells.begin() + page_end,
                           next_keys_.begin() + page_start);
  if (shown_hash_valid_) shown_hash_ = new_hash;
  return out;
}

std::string ScreenWriter::last_frame(const Screen& screen, int terminal_rows) {
  Screen last = screen;
  if (!last.cursor_on_screen()) {
    // Parked below the page: the row under it where the terminal has one, else the last row.
    last.cursor_row = shown_rows();
    last.cursor_column = 1;
  } else {
    last.cursor_row = std::min(last.cursor_row, shown_rows());  // a row the terminal has
  }
  shown().cursor_visible = -1;  // shown in any case: the terminal's user needs it now
  last_screen_valid_ = false;
  std::string out;
  if (shown().known) whole_screen_region(shown(), out);
  out += frame(last);
  if (!screen.cursor_on_screen() && terminal_rows > screen_rows) {
    out += "\x1b[";
    append_number(out, screen_rows + 1);
    out += 'H';
    shown().row = screen_rows + 1;
    shown().column = 1;
  }
  out += "\x1b[0m";
  shown().look_known = false;
  return out;
}

}  // namespace ziruda
