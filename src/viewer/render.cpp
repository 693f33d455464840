#include "viewer/render.h"

#include <bit>
#include <cstring>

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

// Cells of one character and attribute from byte `from` to the row's end.
inline void fill(uint8_t* row, int from, uint8_t character, unsigned attribute) {
  const __m128i cells = _mm_set1_epi16(static_cast<short>(character | attribute << 8));
  for (int at = from; at < row_bytes; at += 16)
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

inline void fill(uint8_t* row, int from, uint8_t character, unsigned attribute) {
  for (int at = from; at < row_bytes; at += 2) {
    row[at] = character;
    row[at + 1] = static_cast<uint8_t>(attribute);
  }
}

#endif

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
  const Table<int16_t, 0, 33>& attribute_table = attributes.attribute_table;
  Table<int16_t, 0, 80>& attribute_stack = attributes.attribute_stack;
  uint8_t* const page = screen.bytes.data();
  const uint8_t* const text = window_buffer.data();

  uint8_t look[34];  // only the low byte of an entry reaches the screen
  bool is_code[32];  // the whole entry tells an attribute code: 100h is one, drawn in 00h
  for (int i = 0; i <= 33; ++i) look[i] = static_cast<uint8_t>(attribute_table[i]);
  for (int i = 0; i < 32; ++i) is_code[i] = attribute_table[i] != 0;
  const int start_skip = column_offset > 0 ? column_offset : writing;
  const uint8_t blank_attribute = look[fill_code];
  alignas(16) uint8_t last_row[row_bytes + spill];

  attribute_stack[1] = text_code;
  int top = 1;  // the element on top; element 0 gets it back as a byte offset
  int k = top_index;
  int p = 0;
  int end = 0;
  bool new_entry = true;
  bool cut = false;
  bool double_rule = false;

  for (int row_byte = first_row_byte; row_byte <= last_row_byte; row_byte += row_bytes) {
    uint8_t* const row = row_byte == last_row_byte ? last_row : page + row_byte;
    if (new_entry) {
      new_entry = false;
      p = line_starts.at(k);
      end = line_starts.at(k + 1);
      if (end > window_size) end = window_size;
      // The row stops before the line break: its LF, and a CR before that LF. A line without
      // a break (a document's last line) is shown whole.
      if (end > p && text[end - 1] == '\n') {
        --end;
        if (end > p && text[end - 1] == '\r') --end;
      }
    }

    int out = 0;  // byte offset of the next cell in the row
    top = 1;
    // Held in a full register's width: a spilled byte reread as a vector lane stalls the run.
    unsigned attribute = look[text_code];
    int skip = start_skip;
    bool met_text = false;  // a printable byte was written or scrolled past on this row

    for (;;) {
      if (p >= end) {
        fill(row, out, ' ', blank_attribute);
        ++k;
        new_entry = true;
        break;
      }
      const int left = end - p;
      if (skip == writing) {
        if (out == row_bytes) {
          // Cut: the rest of this physical line stays off the screen, but a line joined after
          // it still gets its row.
          cut = true;
          skip = hidden;
          continue;
        }
        const int room = (row_bytes - out) / 2;
        const int limit = left < room ? left : room;
        const int run = write_run(row + out, text, p, limit, attribute);
        p += run;
        out += 2 * run;
        if (run > 0) met_text = true;
        if (run == limit) continue;  // the line's end or the row's end comes first
      } else {
        const int run = count_run(text, p, left);
        if (skip > 0) {
          if (run >= skip) {
            p += skip;  // the byte that brings the count to 0 is not shown
            skip = writing;
            met_text = true;
            continue;
          }
          skip -= run;
          if (run > 0) met_text = true;
        }
        p += run;
        if (run == left) continue;
      }

      // A control code.
      const uint8_t byte = text[p++];
      if (byte == nul) {
        // A joined line break: the line goes on on the next row.
        if (p < end && text[p] == nul) ++p;
        if (skip == writing) {
          fill(row, out, double_rule ? cp437::double_rule : cp437::thin_rule, attribute);
          double_rule = false;
          break;
        }
        if (met_text) {
          fill(row, out, ' ', blank_attribute);
          break;
        }
        // Hidden from its start: the joined line takes this row.
        top = 1;
        attribute = look[text_code];
        skip = start_skip;
        continue;
      }
      if (byte == vt) {
        skip = hidden;
        continue;
      }
      if (byte == ff) {
        skip = writing;  // a rule line is not shifted by the scroll
        if (p < end && text[p] == si) double_rule = true;
      }
      if (!is_code[byte]) continue;  // TAB and the other codes without an attribute
      if (byte == attribute_stack[top]) {
        --top;
      } else if (top < stack_top) {
        attribute_stack[++top] = byte;
      }  // a full stack drops the push
      attribute = look[attribute_stack[top]];
    }

    if (row == last_row) std::memcpy(page + last_row_byte, last_row, row_bytes);
  }

  attribute_stack[0] = static_cast<int16_t>(top * 2);
  page[indicator_byte] = cut ? cp437::right_arrow : ' ';
  page[indicator_byte + 1] =
      cut ? colours::cut_indicator_attribute : colours::no_cut_indicator_attribute;
}

}  // namespace ziruda
