#include "document/window.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/checked_int.h"
#include "base/platform.h"
#include "document/file_routines.h"
#include "document/line_count.h"
#include "document/line_index.h"

namespace ziruda {

namespace {

constexpr uint8_t form_feed = 12;

// Forward steps are taken while more than one window plus one step lies ahead.
constexpr int32_t forward_room = window_size + window_step;  // 49151

// A window this long can never hold more line ends than the table takes.
constexpr int short_window = last_line_entry - 1;  // 16360

// The buffer of the counting pass starts on a page, as the pieces do in the file: the system's
// copy into it is several times slower on some processors when the two lie a few bytes apart
// from a page's start.
struct alignas(4096) PieceBuffer {
  uint8_t bytes[counting_piece];
};

void read_bytes(State& s, int32_t offset, int count) {
  seek_document(s.document_handle, offset);
  read_document_block(s.document_handle, to_i16(count), s.window_buffer);
  ++s.document_reads;
}

// Reads the window that window_start, window_length and window_at_start describe and rebuilds
// line_starts, complete_lines, last_line_form_feed (and total_lines for the whole document).
// Afterwards entries 1 to complete_lines + 24 are valid and ascending.
void load_window(State& s) {
  if (s.window_length > 0) read_bytes(s, s.window_start, s.window_length);
  s.line_starts.at(1) = 0;
  const int first = 1 + s.window_at_start;
  int16_t recorded = 0;
  index_lines(s.window_length, recorded, s.line_starts, first, s.window_buffer);
  const auto end = static_cast<int16_t>(s.line_starts[first + recorded]);
  if (end < s.window_length) {
    // More line ends than the table takes: the window ends after its last recorded one and
    // so no longer holds the document's last byte. move_window steps on from there.
    s.window_length = end;
    s.window_at_end = 0;
  }
  int16_t lines = recorded;
  if (s.window_at_start == 0) {
    // The first line feed only ends the partial line before entry 1. A window without any
    // (inside a line longer than the window) shows nothing: entry 1 and the 23 entries after
    // it hold the end.
    if (recorded == 0) s.line_starts[page_rows + 1] = static_cast<uint16_t>(s.window_length);
    lines = recorded > 0 ? static_cast<int16_t>(recorded - 1) : int16_t{0};
  }
  s.complete_lines = lines;
  if (s.window_at_start == 1 && s.window_at_end == 1) s.total_lines = lines;
  s.last_line_form_feed = lines >= 1 && s.window_buffer[s.line_starts[lines]] == form_feed ? 1 : 0;
}

// The last line feed of bytes[0, count), or nullptr.
const uint8_t* last_line_feed(const uint8_t* bytes, std::size_t count) {
#if ZIRUDA_LINUX
  return static_cast<const uint8_t*>(::memrchr(bytes, 10, count));
#else
  for (std::size_t i = count; i > 0; --i)
    if (bytes[i - 1] == 10) return bytes + i - 1;
  return nullptr;
#endif
}

// The join flag just before `offset`: set when a VT or FF follows the last line feed before it.
bool join_flag_before(State& s, int32_t offset) {
  for (int32_t end = offset; end > 0;) {
    const int32_t piece = std::min<int32_t>(end, window_size);
    read_bytes(s, end - piece, piece);
    const uint8_t* data = s.window_buffer.data();
    const auto piece_size = static_cast<std::size_t>(piece);
    if (const uint8_t* lf = last_line_feed(data, piece_size)) {
      const auto after = static_cast<std::size_t>(lf - data) + 1;
      return holds_join_mark(data + after, piece_size - after);
    }
    if (holds_join_mark(data, piece_size)) return true;
    end -= piece;
  }
  return false;
}

// A window of up to 32767 bytes from `start`.
void place_window(State& s, int32_t start) {
  s.window_start = start;
  s.window_length = to_i16(std::min<int32_t>(window_size, s.document_size - start));
  s.window_at_start = start == 0 ? 1 : 0;
  s.window_at_end = start + s.window_length == s.document_size ? 1 : 0;
}

// The offset at which the line starts that lies `lines` lines (at least 1) after the line
// starting at `from`, counted from the file; 0 when it does not start before `limit`.
int32_t start_of_line_after(State& s, int32_t from, int64_t lines, int32_t limit) {
  if (lines < 1) return 0;
  bool join = join_flag_before(s, from);
  for (int32_t at = from; at < limit;) {
    const int32_t piece = std::min<int32_t>(limit - at, window_size);
    read_bytes(s, at, piece);
    bool after = join;
    const int32_t here = count_line_ends(s.window_buffer.data(), piece, after);
    if (here < lines) {
      lines -= here;
      join = after;
      at += piece;
      continue;
    }
    // In this piece: find the line feed byte by byte.
    for (int32_t i = 0; i < piece; ++i) {
      const uint8_t b = s.window_buffer[static_cast<std::size_t>(i)];
      if (b == 11 || b == 12) join = true;
      if (b != 10) continue;
      if (!join && --lines == 0) return at + i + 1 < limit ? at + i + 1 : 0;
      join = false;
    }
    return 0;
  }
  return 0;
}

// The saved top line is no line start of the new window: a line longer than the window step
// moved it out, the window starts inside the VT or FF line it belonged to, or the window was
// cut short. The top is then found by its number: the number of one entry of the new window
// is counted from the file against the saved top line (whose number is top_line_number -
// line_delta), and the window is read again, since counting used its buffer. Every number is
// then 1 + the line ends before the line's first byte, as in every other window.
void place_by_number(State& s, int64_t& index, int64_t& number) {
  const int32_t base = s.window_start;
  const int64_t wanted = s.top_line_number;
  const int64_t saved = wanted - s.line_delta;
  int anchor = 1;
  int64_t anchor_number = 0;
  if (s.top_offset < base + s.line_starts[1]) {
    // The step passed over the requested line: the window is placed at that line instead.
    const int32_t wanted_start =
        start_of_line_after(s, s.top_offset, wanted - saved, base + s.line_starts[1]);
    if (wanted_start > 0) {
      place_window(s, wanted_start - 1);
      load_window(s);
      index = 1 + s.window_at_start;
      number = wanted;
      return;
    }
    anchor_number = saved + line_ends_between(s, s.top_offset, base + s.line_starts[1]);
  } else {
    while (anchor <= s.complete_lines && base + s.line_starts[anchor + 1] <= s.top_offset) ++anchor;
    anchor_number = saved - line_ends_between(s, base + s.line_starts[anchor], s.top_offset);
  }
  load_window(s);
  index = anchor + (wanted - anchor_number);
  number = wanted;
}

}  // namespace

void place_window_at_start(State& s) {
  s.window_at_start = 1;
  s.window_start = 0;
  if (s.document_size > window_size) {
    s.window_at_end = 0;
    s.window_length = window_size;
  } else {
    s.window_at_end = 1;
    s.window_length = static_cast<int16_t>(s.document_size);
  }
}

int last_page_top(const State& s) {
  return s.last_line_form_feed + s.complete_lines - 22;
}

int32_t line_ends_between(State& s, int32_t from, int32_t to) {
  bool join = join_flag_before(s, from);
  int32_t lines = 0;
  if (to - from <= window_size) {
    if (to > from) {
      read_bytes(s, from, to - from);
      lines = count_line_ends(s.window_buffer.data(), to - from, join);
    }
    return lines;
  }
  // Longer stretches (the counting pass) are read in larger pieces of their own buffer, each by
  // one system call at its offset, so that the system calls cost little beside the count.
  // Left uninitialised, as make_unique_for_overwrite would (which libc++ 14 lacks).
  const std::unique_ptr<PieceBuffer> buffer(new PieceBuffer);
  advise_sequential_reading(s.document_handle, true);
  for (int32_t at = from; at < to;) {
    const int32_t piece = std::min<int32_t>(to - at, counting_piece);
    read_document_at(s.document_handle, at, buffer->bytes, static_cast<std::size_t>(piece));
    ++s.document_reads;
    lines += count_line_ends(buffer->bytes, piece, join);
    at += piece;
  }
  advise_sequential_reading(s.document_handle, false);
  return lines;
}

void count_lines(State& s) {
  s.total_lines = line_ends_between(s, 0, s.document_size);
}

Step read_window(State& s) {
  load_window(s);
  if (s.reposition_mode == 2 && s.window_at_end == 0) {
    // The end window was cut: its last bytes are taken instead, which always fit the table.
    s.window_start = s.document_size - short_window;
    s.window_length = short_window;
    s.window_at_start = s.window_start == 0 ? 1 : 0;
    s.window_at_end = 1;
    load_window(s);
  }

  if (s.reposition_mode == 0 && s.window_at_end == 0 && s.window_length < window_size &&
      s.top_offset >= s.window_start + s.window_length) {
    // A step back into a window cut short before the saved top line: the window is placed
    // to end a page after that line instead (so few bytes before it that a full page of
    // entries remains after it), so that the lines above it follow one by one.
    place_window(s, std::max(0, s.top_offset - (short_window - (page_rows - 1))));
    load_window(s);
  }

  int64_t index = 1;
  int64_t number = s.top_line_number;
  if (s.reposition_mode == 0) {
    int16_t found = 0;
    find_line_index(found, s.top_offset, s.line_starts, s.window_start, s.complete_lines + 24);
    if (found >= 1 && found <= s.complete_lines + 1) {
      index = found + s.line_delta;
    } else {
      place_by_number(s, index, number);
    }
  } else if (s.reposition_mode == 2) {
    index = last_page_top(s);
    number = int64_t{s.total_lines} - 22 + s.last_line_form_feed;
  }

  // Bound the top; the number moves with it, so that it names the top line.
  const int top = last_page_top(s);
  int64_t bounded = index;
  if (bounded > top) bounded = top;
  if (bounded < 1) bounded = 1;
  s.top_index = to_i16(bounded);
  s.top_line_number = to_i32(number + (bounded - index));
  return Step::redraw_page;
}

Step move_window(State& s) {
  s.top_offset = to_i32(int64_t{s.window_start} + s.line_starts.at(s.top_index));
  const int32_t size = s.document_size;
  int32_t start = s.window_start;
  if (s.move_direction == 1) {
    if (s.window_at_end == 0 && s.window_length < window_size) {
      // A window cut short: the next one starts at the top line's line feed at the latest,
      // so that the top line and every line after it are in it.
      start = std::max(start + 1, std::min(start + window_step, s.top_offset - 1));
    } else if (size - start > forward_room) {
      start += window_step;
    } else {
      start = size - window_size;
    }
  } else {
    start = start > window_step ? start - window_step : 0;
  }
  place_window(s, start);
  return Step::read_window;
}

Step move_top_to(State& s) {
  const int top = last_page_top(s);
  int requested = s.requested_index;
  bool forward = false;
  bool backward = false;
  if (requested > top) {
    if (s.window_at_end == 0)
      forward = true;
    else if (requested > s.complete_lines)
      requested = s.complete_lines;
  }
  // Made second, so it decides when both apply (only when top is below 0).
  if (requested < 1) {
    if (s.window_at_start == 1) {
      requested = 1;
    } else {
      backward = true;
      forward = false;
    }
  }
  s.requested_index = to_i16(requested);
  s.line_delta = to_i16(requested - s.top_index);
  s.top_line_number = to_i32(int64_t{s.top_line_number} + s.line_delta);
  if (forward || backward) {
    s.move_direction = forward ? 1 : 0;
    return Step::move_window;
  }
  s.top_index = to_i16(requested);
  return Step::redraw_page;
}

}  // namespace ziruda
