#include "viewer/render.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ziruda {

namespace {

constexpr int row_bytes = screen_columns * 2;               // 160
constexpr int first_row_byte = row_bytes;                   // row 2, column 1
constexpr int legend_byte = (screen_rows - 1) * row_bytes;  // row 25, column 1: the page ends
constexpr int indicator_byte = row_bytes - 2;               // row 1, column 80

constexpr int text_code = 32;  // attribute_table entry of plain text, bottom of the stack
constexpr int fill_code = 33;  // attribute_table entry of the blanks after a line's end
constexpr int stack_top = 80;  // last element of attribute_stack

constexpr uint8_t nul = 0, vt = 11, ff = 12, si = 15;

// How a row takes its printable bytes: counted off by the horizontal scroll (a count above 0),
// written, or hidden by a VT until an FF turns the row back to writing.
constexpr int writing = 0;
constexpr int hidden = -1;

inline void fill(uint8_t* page, int& out, int row_end, uint8_t character, uint8_t attribute) {
  for (; out < row_end; out += 2) {
    page[out] = character;
    page[out + 1] = attribute;
  }
}

}  // namespace

// Every row is exactly 80 cells, so rows never drift off their boundaries and nothing reaches
// row 25: a VT after shown text ends the row's output (the rest of it is blank), an FF after
// shown text writes on in the cells the row has left.
void render_page(Table<int16_t, 0, 80>& attribute_stack,
                 const Table<int16_t, 0, 33>& attribute_table,
                 const Table<uint16_t, 1, line_table_size>& line_starts, int16_t top_index,
                 const std::array<uint8_t, window_size>& window_buffer, int16_t column_offset,
                 uint16_t video_segment, Screen& screen) {
  uint8_t* const page = screen.page(video_segment);
  const uint8_t* const text = window_buffer.data();

  uint8_t look[34];  // only the low byte of an entry reaches the screen
  bool is_code[32];  // the whole entry tells an attribute code: 100h is one, drawn in 00h
  for (int i = 0; i <= 33; ++i) look[i] = static_cast<uint8_t>(attribute_table[i]);
  for (int i = 0; i < 32; ++i) is_code[i] = attribute_table[i] != 0;
  const int start_skip = column_offset > 0 ? column_offset : writing;
  const uint8_t blank_attribute = look[fill_code];

  attribute_stack[1] = text_code;
  int top = 1;  // the element on top; element 0 gets it back as a byte offset
  int k = top_index;
  int out = first_row_byte;
  int p = 0;
  int end = 0;
  bool new_entry = true;
  bool cut = false;
  bool double_rule = false;

  while (out < legend_byte) {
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

    const int row_end = out + row_bytes;
    top = 1;
    uint8_t attribute = look[text_code];
    int skip = start_skip;
    bool met_text = false;  // a printable byte was written or scrolled past on this row

    for (;;) {
      if (p >= end) {
        fill(page, out, row_end, ' ', blank_attribute);
        ++k;
        new_entry = true;
        break;
      }
      if (skip == writing && out == row_end) {
        // Cut: the rest of this physical line stays off the screen, but a line joined after
        // it still gets its row.
        cut = true;
        skip = hidden;
      }
#if defined(__SSE2__)
      if (skip == writing) {
        // Runs of 16 printable bytes go to the page at once, each byte paired with the
        // attribute; a control code or the row's end falls back to the byte steps below.
        const __m128i look_bytes = _mm_set1_epi8(static_cast<char>(attribute));
        const __m128i lowest_printable = _mm_set1_epi8(32);
        while (end - p >= 16 && row_end - out >= 32) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
          if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, lowest_printable), v)) != 0xFFFF)
            break;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(page + out),
                           _mm_unpacklo_epi8(v, look_bytes));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(page + out + 16),
                           _mm_unpackhi_epi8(v, look_bytes));
          p += 16;
          out += 32;
          met_text = true;
        }
        if (p >= end || out == row_end) continue;
      }
#endif
      const uint8_t byte = text[p++];
      if (byte >= 32) {
        if (skip == writing) {
          page[out] = byte;
          page[out + 1] = attribute;
          out += 2;
          met_text = true;
        } else if (skip > 0) {
          --skip;  // the byte that brings the count to 0 is not shown
          met_text = true;
        }
        continue;
      }
      if (byte == nul) {
        // A joined line break: the line goes on on the next row.
        if (p < end && text[p] == nul) ++p;
        if (skip == writing) {
          fill(page, out, row_end, double_rule ? '=' : '-', attribute);
          double_rule = false;
          break;
        }
        if (met_text) {
          fill(page, out, row_end, ' ', blank_attribute);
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
  }

  attribute_stack[0] = static_cast<int16_t>(top * 2);
  page[indicator_byte] = cut ? 26 : ' ';
  page[indicator_byte + 1] = cut ? 0x1F : 0x17;
}

void hide_cursor(Console& console) {
  console.bios_set_cursor(26, 1);
}

}  // namespace ziruda
