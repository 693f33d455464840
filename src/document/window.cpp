#include "document/window.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "base/checked_int.h"
#include "document/last_line_ends.h"
#include "document/line_count.h"
#include "document/line_index.h"
#include "document/line_rule.h"
#include "document/tail_count.h"

namespace ziruda {

namespace {

// Forward steps are taken while more than one window plus one step lies ahead.
constexpr int32_t forward_room = window_size + window_step;  // 49151

// A window this long can never hold more line ends than the table takes.
constexpr int short_window = last_line_entry - 1;  // 16360

// The buffer of the counting pass starts on a page, as the pieces do in the file: the system's
// copy into it is several times slower on some processors when the two lie a few bytes apart
// from a page's start.
struct alignas(4096) PieceBuffer {
  uint8_t bytes[Window::counting_piece];
};

// The first piece of a search: about a window's bytes, ending (or, reading back, starting) on a
// page, so that the pieces after it lie on pages as the counting pass's do.
constexpr int32_t page = 4096;
int32_t first_piece_end(int32_t start) {
  return (start + window_size) / page * page;
}
int32_t first_piece_start(int32_t end) {
  return end <= window_size ? 0 : (end - window_size + page - 1) / page * page;
}
// Each piece after it as long as the bytes read before it, up to counting_piece: a line a little
// longer than a window is not paid for with a whole counting piece.
int32_t next_piece(int32_t read) {
  return std::min(Window::counting_piece, (read + page - 1) / page * page);
}

}  // namespace

Window::Window(DocumentFile& file) : file_(file) {
  window_buffer_.fill(' ');
  if (DocumentFile::offers_cached_read() && TailCount::worthwhile())
    cached_read = [this](int32_t position, uint8_t* buffer, std::size_t count) {
      return file_.read_cached(position, buffer, count);
    };
}

void Window::read_bytes(int32_t offset, int count) {
  file_.read(offset, window_buffer_.data(), static_cast<std::size_t>(to_i16(count)));
  ++document_reads_;
  bytes_read_ += count;
}

// One piece of a long read. Before every piece but the first, the progress callback runs: a
// read of one piece is as short as a window's, and only a longer one is work worth showing.
void Window::read_piece(int32_t offset, uint8_t* buffer, int32_t count, bool first) {
  if (!first && on_progress) on_progress();
  file_.read_at(offset, buffer, static_cast<std::size_t>(count));
  ++document_reads_;
  bytes_read_ += count;
}

bool Window::follows_line_feed(int32_t offset) const {
  const int64_t before = int64_t{offset} - 1 - window_start_;
  if (before < 0 || before >= window_length_) return true;
  return window_buffer_[static_cast<std::size_t>(before)] == line_feed;
}

void Window::load() {
  if (window_length_ > 0) read_bytes(window_start_, window_length_);
  line_starts_.at(1) = 0;
  const int first = window_at_start_ ? 2 : 1;
  int16_t recorded = 0;
  index_lines(window_length_, recorded, line_starts_, first, window_buffer_);
  const auto end = static_cast<int16_t>(line_starts_[first + recorded]);
  if (end < window_length_) {
    // More line ends than the table takes: the window ends after its last recorded one and
    // so no longer holds the document's last byte. A forward step goes on from there.
    window_length_ = end;
    window_at_end_ = false;
  }
  int16_t lines = recorded;
  if (!window_at_start_) {
    // The first line feed only ends the partial line before entry 1. A window without any
    // (inside a line longer than the window) shows nothing: entry 1 and the 23 entries after
    // it hold the end.
    if (recorded == 0) line_starts_[page_rows + 1] = static_cast<uint16_t>(window_length_);
    lines = recorded > 0 ? static_cast<int16_t>(recorded - 1) : int16_t{0};
  }
  complete_lines_ = lines;
  if (window_at_start_ && window_at_end_) {
    total_lines_ = lines;
    lines_counted_ = true;
  }
  last_line_form_feed_ = lines >= 1 && window_buffer_[line_starts_[lines]] == form_feed;
}

void Window::load_end() {
  load();
  if (window_at_end_) return;
  // The end window was cut: its last bytes are taken instead.
  place(document_size() - short_window);
  load();
}

void Window::load_around(int32_t top_offset) {
  load();
  if (!window_at_end_ && window_length_ < window_size &&
      top_offset >= window_start_ + window_length_) {
    // A step back into a window cut short before the line: the window is placed to end a page
    // after it instead (so few bytes before it that a full page of entries remains after it),
    // so that the lines above it follow one by one.
    place(std::max(0, top_offset - (short_window - (page_rows - 1))));
    load();
  }
}

bool Window::join_flag_before(int32_t offset) {
  for (int32_t end = offset; end > 0;) {
    const int32_t piece = std::min<int32_t>(end, window_size);
    read_bytes(end - piece, piece);
    const uint8_t* data = window_buffer_.data();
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

void Window::place(int32_t start) {
  window_start_ = start;
  window_length_ = to_i16(std::min<int32_t>(window_size, document_size() - start));
  window_at_start_ = start == 0;
  window_at_end_ = start + window_length_ == document_size();
}

void Window::replace_document(DocumentFile&& file) {
  file_ = std::move(file);
  total_lines_ = 0;
  lines_counted_ = false;
  known_line_ = {};
  last_line_.reset();
  place_at_start();
}

int32_t Window::start_of_line(int64_t number) {
  return start_of_line_after(0, number - 1, document_size());
}

void Window::place_at_start() {
  place(0);
}

void Window::place_at_end() {
  place(std::max<int32_t>(0, document_size() - window_size));
}

void Window::step(Direction direction, int32_t top_offset) {
  place(step_start(direction, top_offset));
}

int32_t Window::step_start(Direction direction, int32_t top_offset) const {
  int32_t start = window_start_;
  if (direction == Direction::forward) {
    if (!window_at_end_ && window_length_ < window_size) {
      // A window cut short: the next one starts at the top line's line feed at the latest,
      // so that the top line and every line after it are in it.
      start = std::max(start + 1, std::min(start + window_step, top_offset - 1));
    } else if (document_size() - start > forward_room) {
      start += window_step;
    } else {
      start = document_size() - window_size;
    }
  } else {
    start = start > window_step ? start - window_step : 0;
  }
  return start;
}

int16_t Window::load_at_line(int32_t start) {
  place(start > 0 ? start - 1 : 0);
  load();
  return start > 1 ? int16_t{1} : static_cast<int16_t>(start + 1);
}

int32_t Window::end_of_line(int32_t start) {
  if (known_line_.start == start) return known_line_.end;
  // Left uninitialised, as make_unique_for_overwrite would (which libc++ 14 lacks).
  const std::unique_ptr<PieceBuffer> buffer(new PieceBuffer);
  const int32_t size = document_size();
  int32_t end = size;
  bool ended = false;
  bool join = false;  // the flag at a line's start
  file_.advise_sequential_reading(true);
  for (int32_t at = start; at < size && !ended;) {
    const int32_t piece = std::min<int32_t>(
        size - at, at == start ? first_piece_end(start) - start : next_piece(at - start));
    read_piece(at, buffer->bytes, piece, at == start);
    const uint8_t* data = buffer->bytes;
    // Each line feed in turn: the first one with no VT or FF since the line feed before it.
    for (int32_t from = 0; from < piece;) {
      const void* lf = std::memchr(data + from, line_feed, static_cast<std::size_t>(piece - from));
      const int32_t to = lf ? static_cast<int32_t>(static_cast<const uint8_t*>(lf) - data) : piece;
      join = join || holds_join_mark(data + from, static_cast<std::size_t>(to - from));
      if (lf == nullptr) break;
      if (!join) {
        end = at + to + 1;
        ended = true;
        break;
      }
      join = false;
      from = to + 1;
    }
    at += piece;
  }
  file_.advise_sequential_reading(false);
  known_line_ = {start, end, ended};
  return end;
}

Window::LineHolding Window::line_before(int32_t start) {
  if (known_line_.end == start && known_line_.start < start && known_line_.ended)
    return {known_line_.start, true};
  const LineHolding found = line_holding(start - 1);
  if (found.ends_the_line) known_line_ = {found.start, start, true};
  return found;
}

Window::LineHolding Window::last_line() {
  const int32_t size = document_size();
  if (!last_line_ && known_line_.end == size)
    last_line_ = LineHolding{known_line_.start, known_line_.ended};
  if (!last_line_) {
    last_line_ = line_holding(size - 1);
    known_line_ = {last_line_->start, size, last_line_->ends_the_line};
  }
  return *last_line_;
}

// Both searches read about a window's bytes first, then pieces that grow up to counting_piece.
Window::LineHolding Window::line_holding(int32_t offset) {
  // Left uninitialised, as make_unique_for_overwrite would (which libc++ 14 lacks).
  const std::unique_ptr<PieceBuffer> buffer(new PieceBuffer);
  // Read back from the byte: each line feed met is judged when the line feed before it (or the
  // document's start) is reached: it ends a line when no VT or FF lay between the two.
  int32_t judged = -1;  // the line feed being judged
  bool marked = false;  // a VT or FF lies between it and the reading point
  bool ends_the_line = false;
  bool first = true;
  for (int32_t end = offset + 1; end > 0;) {
    const int32_t at =
        std::max<int32_t>(0, first ? first_piece_start(end) : end - next_piece(offset + 1 - end));
    const int32_t piece = end - at;
    read_piece(at, buffer->bytes, piece, first);
    first = false;
    const uint8_t* data = buffer->bytes;
    for (int32_t to = piece; to > 0;) {
      const uint8_t* lf = last_line_feed(data, static_cast<std::size_t>(to));
      const int32_t from = lf ? static_cast<int32_t>(lf - data) + 1 : 0;
      marked = marked || holds_join_mark(data + from, static_cast<std::size_t>(to - from));
      if (lf == nullptr) break;
      if (judged >= 0 && !marked) {
        // The judged line feed ends a line. The byte's own line feed ends the line it lies in;
        // that line's start is then after the next line end back.
        if (judged != offset) return {judged + 1, ends_the_line};
        ends_the_line = true;
      }
      judged = at + from - 1;
      marked = false;
      to = from - 1;
    }
    end = at;
  }
  if (judged >= 0 && !marked) {
    if (judged != offset) return {judged + 1, ends_the_line};
    ends_the_line = true;
  }
  return {0, ends_the_line};
}

int32_t Window::start_of_line_after(int32_t from, int64_t lines, int32_t limit) {
  if (lines < 1) return 0;
  LineRule rule{join_flag_before(from)};
  for (int32_t at = from; at < limit;) {
    const int32_t piece = std::min<int32_t>(limit - at, window_size);
    read_bytes(at, piece);
    bool after = rule.join;
    const int32_t here = count_line_ends(window_buffer_.data(), piece, after);
    if (here < lines) {
      lines -= here;
      rule.join = after;
      at += piece;
      continue;
    }
    // In this piece: find the line feed byte by byte.
    for (int32_t i = 0; i < piece; ++i) {
      if (rule.take(window_buffer_[static_cast<std::size_t>(i)]) != LineMark::line_end) continue;
      if (--lines == 0) return at + i + 1 < limit ? at + i + 1 : 0;
    }
    return 0;
  }
  return 0;
}

Window::Found Window::find_line(int32_t top_offset, int64_t saved_number, int64_t line_delta) {
  const auto found = find_line_index(top_offset, line_starts_, window_start_, complete_lines_ + 24);
  if (found && *found <= complete_lines_ + 1)
    return {*found + line_delta, saved_number + line_delta};
  return find_by_number(top_offset, saved_number, saved_number + line_delta);
}

// The number of one entry of the window is counted from the file against the saved line, and
// the window is read again, since counting used its buffer. Every number is then 1 + the line
// ends before the line's first byte, as in every other window.
Window::Found Window::find_by_number(int32_t top_offset, int64_t saved_number,
                                     int64_t wanted_number) {
  const int32_t base = window_start_;
  int anchor = 1;
  int64_t anchor_number = 0;
  if (top_offset < base + line_starts_[1]) {
    // The step passed over the wanted line: the window is placed at that line instead.
    const int32_t wanted_start =
        start_of_line_after(top_offset, wanted_number - saved_number, base + line_starts_[1]);
    if (wanted_start > 0) {
      place(wanted_start - 1);
      load();
      return {window_at_start_ ? 2 : 1, wanted_number};
    }
    anchor_number = saved_number + line_ends_between(top_offset, base + line_starts_[1]);
  } else {
    while (anchor <= complete_lines_ && base + line_starts_[anchor + 1] <= top_offset) ++anchor;
    anchor_number = saved_number - line_ends_between(base + line_starts_[anchor], top_offset);
  }
  load();
  return {anchor + (wanted_number - anchor_number), wanted_number};
}

int32_t Window::line_ends_between(int32_t from, int32_t to, LastLineEnds* ends) {
  bool join = join_flag_before(from);
  int32_t lines = 0;
  const auto count = [&](const uint8_t* bytes, int32_t at, int32_t piece) {
    const bool join_before = join;
    const int32_t here = count_line_ends(bytes, piece, join);
    if (ends != nullptr && here > 0)
      note_last_line_ends(bytes, piece, at, join_before, here, *ends);
    lines += here;
  };
  if (to - from <= window_size) {
    if (to > from) {
      read_bytes(from, to - from);
      count(window_buffer_.data(), from, to - from);
    }
    return lines;
  }
  // Longer stretches (the counting pass) are read in larger pieces of their own buffer, each by
  // one system call at its offset, so that the system calls cost little beside the count.
  // Left uninitialised, as make_unique_for_overwrite would (which libc++ 14 lacks).
  const std::unique_ptr<PieceBuffer> buffer(new PieceBuffer);
  const auto count_pieces = [&](int32_t start, int32_t end, int32_t piece_size) {
    for (int32_t at = start; at < end;) {
      const int32_t piece = std::min(end - at, piece_size);
      read_piece(at, buffer->bytes, piece, at == from);
      count(buffer->bytes, at, piece);
      at += piece;
    }
  };
  file_.advise_sequential_reading(true);
  if (to - from < two_thread_stretch || !cached_read) {
    count_pieces(from, to, counting_piece);
  } else {
    // The second half on a thread of its own, as far as the system holds it in memory (the
    // copies out of memory, not the count, take most of the time); the first half here, each in
    // half of the buffer. Then the bytes after the point where the second thread stopped.
    constexpr int32_t half = counting_piece / 2;
    const int32_t middle = (from + (to - from) / 2) / page * page;
    TailCount tail(cached_read, middle, to, buffer->bytes + half, half);
    count_pieces(from, middle, half);
    // Ctrl+C stays prompt while the second thread counts on.
    while (!tail.wait_for(std::chrono::milliseconds(5)))
      if (on_progress) on_progress();
    const TailCount::Counted& counted = tail.counted();
    lines += counted.add_to(join, ends);
    document_reads_ += counted.reads;
    bytes_read_ += counted.bytes;
    count_pieces(counted.stop, to, counting_piece);
  }
  file_.advise_sequential_reading(false);
  return lines;
}

void Window::count_lines() {
  LastLineEnds ends;
  const int32_t size = document_size();
  total_lines_ = line_ends_between(0, size, &ends);
  lines_counted_ = true;
  // The line that holds the last byte starts after the last line end before that byte (at 0
  // without one): a document without a line end is one line, and a long last line is known
  // without a search back across it.
  const bool ended = size > 0 && ends.last == size - 1;
  last_line_ = LineHolding{(ended ? ends.before : ends.last) + 1, ended};
  known_line_ = {last_line_->start, size, ended};
}

}  // namespace ziruda
