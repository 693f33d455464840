#include "viewer/render.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "console/colours.h"
#include "console/cp437.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ziruda {

namespace {

constexpr int row_bytes = screen_columns * 2;                 // 160
constexpr int first_row_byte = row_bytes;                     // row 2, column 1
constexpr int last_row_byte = (screen_rows - 2) * row_bytes;  // row 24, column 1
constexpr int indicator_byte = row_bytes - 2;                 // row 1, column 80

constexpr int text_code = 32;  // attribute_table entry of plain text, bottom of the stack
constexpr int fill_code = 33;  // attribute_table entry of the blanks after a line's end
constexpr int stack_top = 80;  // last element of attribute_stack

constexpr uint8_t nul = 0, vt = 11, ff = 12, si = 15;

// How a row takes its printable bytes: counted off by the horizontal scroll (a count above 0),
// written, or hidden by a VT until an FF turns the row back to writing.
constexpr int writing = 0;
constexpr int hidden = -1;

// The run and fill writers below may store up to this many bytes past the row's last cell.
// Rows are drawn top to bottom and each one writes all its cells from the left, so what spills
// into the next row is overwritten; the last row is drawn in a scratch row with this slack so
// that row 25 is never touched.
constexpr int spill = 32;

#if defined(__SSE2__)

// 16 window bytes from offset p. Bytes past the window read as NUL, never from beyond it; the
// callers' limits keep them out of every result.
inline __m128i load16(const uint8_t* text, int p) {
  if (p <= window_size - 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
  alignas(16) uint8_t tail[16] = {};
  std::memcpy(tail, text + p, static_cast<std::size_t>(window_size - p));
  return _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
}

// One bit for each control code (a byte below 32) among the 16.
inline unsigned control_codes(__m128i v) {
  const __m128i highest_control = _mm_set1_epi8(31);
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, highest_control), v)));
}

// Writes the printable bytes from offset p on, at most `limit` (at least 1), as cells of
// `attribute` from `cells`; returns how many there were before a control code or the limit.
inline int write_run(uint8_t* cells, const uint8_t* text, int p, int limit, unsigned attribute) {
  const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
  for (int n = 0;; n += 16) {
    const __m128i v = load16(text, p + n);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 2 * n), _mm_unpacklo_epi8(v, attributes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 2 * n + 16),
                     _mm_unpackhi_epi8(v, attributes));
    if (const unsigned codes = control_codes(v); codes != 0) {
      const int run = n + std::countr_zero(codes);
      return run < limit ? run : limit;
    }
    if (n + 16 >= limit) return limit;
  }
}

// How many printable bytes there are from offset p on before a control code, at most `limit`.
inline int count_run(const uint8_t* text, int p, int limit) {
  for (int n = 0;; n += 16) {
    if (const unsigned codes = control_codes(load16(text, p + n)); codes != 0) {
      const int run = n + std::countr_zero(codes);
      return run < limit ? run : limit;
    }
    if (n + 16 >= limit) return limit;
  }
}

// Cells of one character and attribute from byte `from` to the row's end, byte `end`.
inline void fill(uint8_t* row, int from, int end, uint8_t character, unsigned attribute) {
  const __m128i cells = _mm_set1_epi16(static_cast<short>(character | attribute << 8));
  for (int at = from; at < end; at += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + at), cells);
}

#else

inline int write_run(uint8_t* cells, const uint8_t* text, int p, int limit, unsigned attribute) {
  int n = 0;
  for (; n < limit && text[p + n] >= 32; ++n) {
    cells[2 * n] = text[p + n];
    cells[2 * n + 1] = static_cast<uint8_t>(attribute);
  }
  return n;
}

inline int count_run(const uint8_t* text, int p, int limit) {
  int n = 0;
  while (n < limit && text[p + n] >= 32) ++n;
  return n;
}

inline void fill(uint8_t* row, int from, int end, uint8_t character, unsigned attribute) {
  for (int at = from; at < end; at += 2) {
    row[at] = character;
    row[at + 1] = static_cast<uint8_t>(attribute);
  }
}

#endif

// The page as it is drawn: where the reading stands in the window, the attribute in force, the
// codes on the stack. One object draws one page, row by row, each row `RowCells` cells wide: the
// screen's 80, or, for a page that is not cut at the screen's edge, as wide as any line.
template <int RowCells>
class PageDrawer {
 public:
  static constexpr int row_bytes = RowCells * 2;

  PageDrawer(const WindowBuffer& window_buffer, const LineTable& line_starts, int16_t top_index,
             int16_t column_offset, PageAttributes& attributes)
      : text_(window_buffer.data()),
        line_starts_(line_starts),
        stack_(attributes.attribute_stack),
        start_skip_(column_offset > 0 ? column_offset : writing),
        k_(top_index) {
    const Table<int16_t, 0, 33>& table = attributes.attribute_table;
    for (int i = 0; i <= 33; ++i) look_[i] = static_cast<uint8_t>(table[i]);
    for (int i = 0; i < 32; ++i) is_code_[i] = table[i] != 0;
    stack_[1] = text_code;
  }

  // Draws the 80 cells of `row`, from the line table entry it has come to.
  void draw_row(uint8_t* row);
  // After the last row: the stack pointer for the next page, and whether a line was cut.
  void finish() { stack_[0] = static_cast<int16_t>(top_ * 2); }
  bool cut() const { return cut_; }
  // The line table entry the next row comes from.
  int entry() const { return k_; }
  // The cells of the row just drawn before the blanks or the rule that fill it up.
  int filled_from() const { return filled_from_ / 2; }

 private:
  // The next line table entry: its bytes up to, not including, its line break.
  void start_line();
  // The row's state at its start, and again after a hidden joined line break.
  void start_row();
  // Takes the printable run from p_ on as the row's mode asks; true when the row is done
  // with this line's bytes or a control code comes next.
  bool take_run(uint8_t* row);
  // Acts on the control code at p_; true when it ends the row.
  bool take_control_code(uint8_t* row);

  const uint8_t* const text_;
  const LineTable& line_starts_;
  Table<int16_t, 0, 80>& stack_;
  const int start_skip_;
  uint8_t look_[34];  // only the low byte of an entry reaches the screen
  bool is_code_[32];  // the whole entry tells an attribute code: 100h is one, drawn in 00h

  int top_ = 1;  // the element on top; element 0 gets it back as a byte offset
  int k_;        // the line table entry being drawn
  int p_ = 0;    // the next byte of the line
  int end_ = 0;  // the end of the line's bytes
  bool new_entry_ = true;
  bool cut_ = false;
  bool double_rule_ = false;

  // The row being drawn.
  int out_ = 0;  // byte offset of the next cell in the row
  // Held in a full register's width: a spilled byte reread as a vector lane stalls the run.
  unsigned attribute_ = 0;
  int skip_ = writing;
  bool met_text_ = false;  // a printable byte was written or scrolled past on this row
  int filled_from_ = 0;    // byte offset in the row where its fill began
};

template <int RowCells>
void PageDrawer<RowCells>::start_line() {
  new_entry_ = false;
  p_ = line_starts_.at(k_);
  end_ = line_starts_.at(k_ + 1);
  if (end_ > window_size) end_ = window_size;
  // The row stops before the line break: its LF, and a CR before that LF. A line without a
  // break (a document's last line) is shown whole.
  if (end_ > p_ && text_[end_ - 1] == '\n') {
    --end_;
    if (end_ > p_ && text_[end_ - 1] == '\r') --end_;
  }
}

template <int RowCells>
void PageDrawer<RowCells>::start_row() {
  top_ = 1;
  attribute_ = look_[text_code];
  skip_ = start_skip_;
}

template <int RowCells>
void PageDrawer<RowCells>::draw_row(uint8_t* row) {
  if (new_entry_) start_line();
  out_ = 0;
  start_row();
  met_text_ = false;
  for (;;) {
    if (p_ >= end_) {
      filled_from_ = out_;
      fill(row, out_, row_bytes, ' ', look_[fill_code]);
      ++k_;
      new_entry_ = true;
      return;
    }
    if (!take_run(row)) continue;
    if (take_control_code(row)) return;
  }
}

template <int RowCells>
bool PageDrawer<RowCells>::take_run(uint8_t* row) {
  const int left = end_ - p_;
  if (skip_ == writing) {
    if (out_ == row_bytes) {
      // Cut: the rest of this physical line stays off the screen, but a line joined after it
      // still gets its row.
      cut_ = true;
      skip_ = hidden;
      return false;
    }
    const int room = (row_bytes - out_) / 2;
    const int limit = left < room ? left : room;
    const int run = write_run(row + out_, text_, p_, limit, attribute_);
    p_ += run;
    out_ += 2 * run;
    if (run > 0) met_text_ = true;
    return run != limit;  // else the line's end or the row's end comes first
  }
  const int run = count_run(text_, p_, left);
  if (skip_ > 0) {
    if (run >= skip_) {
      p_ += skip_;  // the byte that brings the count to 0 is not shown
      skip_ = writing;
      met_text_ = true;
      return false;
    }
    skip_ -= run;
    if (run > 0) met_text_ = true;
  }
  p_ += run;
  return run != left;
}

template <int RowCells>
bool PageDrawer<RowCells>::take_control_code(uint8_t* row) {
  const uint8_t byte = text_[p_++];
  if (byte == nul) {
    // A joined line break: the line goes on on the next row.
    if (p_ < end_ && text_[p_] == nul) ++p_;
    filled_from_ = out_;
    if (skip_ == writing) {
      fill(row, out_, row_bytes, double_rule_ ? cp437::double_rule : cp437::thin_rule, attribute_);
      double_rule_ = false;
      return true;
    }
    if (met_text_) {
      fill(row, out_, row_bytes, ' ', look_[fill_code]);
      return true;
    }
    // Hidden from its start: the joined line takes this row.
    start_row();
    return false;
  }
  if (byte == vt) {
    skip_ = hidden;
    return false;
  }
  if (byte == ff) {
    skip_ = writing;  // a rule line is not shifted by the scroll
    if (p_ < end_ && text_[p_] == si) double_rule_ = true;
  }
  if (!is_code_[byte]) return false;  // TAB and the other codes without an attribute
  if (byte == stack_[top_]) {
    --top_;
  } else if (top_ < stack_top) {
    stack_[++top_] = byte;
  }  // a full stack drops the push
  attribute_ = look_[stack_[top_]];
  return false;
}

}  // namespace

// Every row is exactly 80 cells, so rows never drift off their boundaries and nothing reaches
// row 25: a VT after shown text ends the row's output (the rest of it is blank), an FF after
// shown text writes on in the cells the row has left.
//
// Between control codes a row takes whole runs of printable bytes at once: written as cells,
// counted off by the scroll, or passed over while hidden. Only the control codes go byte by
// byte.
void render_page(const WindowBuffer& window_buffer, const LineTable& line_starts, int16_t top_index,
                 int16_t column_offset, PageAttributes& attributes, Screen& screen) {
  uint8_t* const page = screen.bytes.data();
  PageDrawer<screen_columns> drawer(window_buffer, line_starts, top_index, column_offset,
                                    attributes);
  alignas(16) uint8_t last_row[row_bytes + spill];
  static_assert(PageDrawer<screen_columns>::row_bytes == row_bytes);
  for (int row_byte = first_row_byte; row_byte < last_row_byte; row_byte += row_bytes)
    drawer.draw_row(page + row_byte);
  drawer.draw_row(last_row);
  std::memcpy(page + last_row_byte, last_row, row_bytes);
  drawer.finish();

  page[indicator_byte] = drawer.cut() ? cp437::right_arrow : ' ';
  page[indicator_byte + 1] =
      drawer.cut() ? colours::cut_indicator_attribute : colours::no_cut_indicator_attribute;
}

// The same drawer, with rows wider than any line a window holds: nothing is cut, and a rule or
// the blanks after a line fill the row up to the screen's width.
std::vector<std::vector<Cell>> render_wide_rows(const WindowBuffer& window_buffer,
                                                const LineTable& line_starts, int16_t first_index,
                                                int end_index, PageAttributes& attributes) {
  using WideDrawer = PageDrawer<window_size + screen_columns>;
  std::vector<std::vector<Cell>> rows;
  WideDrawer drawer(window_buffer, line_starts, first_index, 0, attributes);
  const std::unique_ptr<uint8_t[]> row(new uint8_t[WideDrawer::row_bytes + spill]);
  while (drawer.entry() < end_index) {
    drawer.draw_row(row.get());
    const int cells = std::max(drawer.filled_from(), screen_columns);
    std::vector<Cell>& cells_out = rows.emplace_back(static_cast<std::size_t>(cells));
    for (int c = 0; c < cells; ++c)
      cells_out[static_cast<std::size_t>(c)] = {row[2 * c], row[2 * c + 1]};
  }
  drawer.finish();
  return rows;
}

}  // namespace ziruda
