#pragma once
// The document window: at most 32767 bytes of the document, read into window_buffer, with the
// table of its line starts. The window is placed (at the start, at the end, one step on or
// back), then loaded; a line known by its file offset is then found again in it.
//
// After every load, entries 1 to complete_lines + 24 of line_starts are valid and ascending:
// the complete lines of the window, then 23 end markers.
#include <cstdint>
#include <functional>
#include <optional>

#include "document/document_file.h"
#include "document/last_line_ends.h"
#include "document/window_buffer.h"

namespace ziruda {

enum class Direction : int16_t { back = 0, forward = 1 };

class Window {
 public:
  explicit Window(DocumentFile& file);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Called after each piece a long read takes (the counting pass, a search across a line longer
  // than the window): every counting_piece bytes at most. The viewer shows there that it works.
  std::function<void()> on_progress;
  // How the counting pass's second thread reads a long stretch's second half: the bytes of the
  // document the system holds in memory (DocumentFile::read_cached), where the system offers that
  // and the processor has a second core. Empty: the pass reads on one thread.
  CachedRead cached_read;

  // The window as placed and loaded.
  const WindowBuffer& window_buffer() const { return window_buffer_; }
  int32_t window_start() const { return window_start_; }
  int16_t window_length() const { return window_length_; }
  bool window_at_start() const { return window_at_start_; }
  bool window_at_end() const { return window_at_end_; }
  const LineTable& line_starts() const { return line_starts_; }
  int16_t complete_lines() const { return complete_lines_; }
  bool last_line_form_feed() const { return last_line_form_feed_; }
  // The document's line ends, once lines_counted (a document may have none).
  int32_t total_lines() const { return total_lines_; }
  bool lines_counted() const { return lines_counted_; }
  // Window loads and pieces of the counting pass and of the line searches read from the file,
  // and the bytes they read; they change nothing the user sees (tests and benchmarks read them).
  int64_t document_reads() const { return document_reads_; }
  int64_t bytes_read() const { return bytes_read_; }

  // The file offset of line table entry `index`.
  int32_t offset_of(int index) const { return window_start_ + line_starts_.at(index); }
  // The top index of the window's last full page: the page whose last row shows the window's
  // last complete line (a last line that begins with a form feed takes two rows).
  int last_page_top() const { return last_line_form_feed_ + complete_lines_ - rows_below_top; }
  // The line number of the document's last full page's top, once the lines are counted.
  int64_t last_page_top_number() const {
    return int64_t{total_lines_} - rows_below_top + last_line_form_feed_;
  }
  // The bytes of the window's tail: the line it ends in, after its last complete line.
  int tail_length() const { return window_length_ - line_starts_.at(complete_lines_ + 1); }
  // No line starts in this window: it lies inside a line longer than the window.
  bool starts_no_line() const { return !window_at_start_ && line_starts_.at(1) == window_length_; }
  // The byte before `offset` is a line feed. An offset whose byte before lies outside the
  // window came from a line table entry, which follows a line feed.
  bool follows_line_feed(int32_t offset) const;

  int32_t document_size() const { return file_.document_size(); }
  DocumentFile& file() { return file_; }

  // The document is now `file`, which takes the place of the one before: nothing known of that
  // one is kept, and the window is placed at the start.
  void replace_document(DocumentFile&& file);

  // The document's start: the whole document when it fits, else its first 32767 bytes.
  void place_at_start();
  // The document's end: its last 32767 bytes, or the whole document when it fits.
  void place_at_end();
  // One step toward `direction` from a window whose top line starts at `top_offset`: the top
  // line stays in the new window whenever a step that keeps it exists.
  void step(Direction direction, int32_t top_offset);

  // Reads the window as placed and rebuilds the line table.
  void load();
  // As load, for the end of the document: a window cut short by a full line table is replaced
  // by the document's last bytes, which always fit the table.
  void load_end();
  // As load, for a window that must hold the line starting at `top_offset`: after a step back
  // into a window cut short before that line, the window is placed to end a page after it.
  void load_around(int32_t top_offset);

  struct Found {
    int64_t index;   // may lie outside the window's lines: the caller bounds it
    int64_t number;  // the line number at that index
  };
  // The line `line_delta` lines after the line that starts at `top_offset`, whose number is
  // `saved_number`. Where that line is no line start of the window (a line longer than the
  // window step moved it out, the window starts inside a joined line, or the window was cut
  // short), it is found by its number, counted from the file, and the window may be placed and
  // loaded anew.
  Found find_line(int32_t top_offset, int64_t saved_number, int64_t line_delta);

  // Lines longer than the window. A line is known by its start (just after the line feed that
  // ends the line before it, or 0), where the line rule's join flag is always clear.
  //
  // The end of the line that starts at `start`: just after its line feed, or the document's
  // size when it runs to the end. Reads the line once, in pieces.
  int32_t end_of_line(int32_t start);
  struct LineHolding {
    int32_t start;       // the start of the line that holds the byte
    bool ends_the_line;  // the byte is the line feed that ends that line
  };
  // The line that holds the byte at `offset`, found by reading back from it, in pieces, as far
  // as the line feed before that line.
  LineHolding line_holding(int32_t offset);
  // The line before the line that starts at `start` (> 0), by line_holding(start - 1): the
  // start of that line, or, when `start` only seemed a line start (its line feed is a joined
  // line break), the start of the line it lies in, ends_the_line false.
  LineHolding line_before(int32_t start);
  // The line that holds the document's last byte.
  LineHolding last_line();
  // The window placed so that the line starting at `start` is its first line start (entry 1,
  // or entry 2 of a window at the document's start, when `start` is 1), and loaded; returns that
  // entry.
  int16_t load_at_line(int32_t start);
  // The start of line `number` (from 2 on), counted from the document's start; 0 when the
  // document has fewer lines.
  int32_t start_of_line(int64_t number);
  // Where step would place the window.
  int32_t step_start(Direction direction, int32_t top_offset) const;

  // The counting pass: total_lines from the whole document, read piece by piece. It notes on
  // the way the line that holds the document's last byte, so that End on a last line longer
  // than the window needs no search back for its start.
  void count_lines();
  // The line ends of the document from offset `from` up to `to`, counted from the file with the
  // join flag as it stands at `from`; with `ends`, the last two of them, as far as that stretch
  // holds them. Uses window_buffer; more than a window's bytes are read in pieces of
  // counting_piece bytes into a buffer of their own, held only while counting. A stretch of
  // two_thread_stretch bytes or more is counted in two halves side by side, where cached_read is
  // set, each in pieces of half as many bytes in its half of that buffer.
  int32_t line_ends_between(int32_t from, int32_t to, LastLineEnds* ends = nullptr);

  // The bytes of one piece of the counting pass: a multiple of the page size, so that the
  // pieces after the first start on a page, and small enough to stay in the processor's cache
  // between the read that fills a piece and the count that follows it.
  static constexpr int32_t counting_piece = 128 * 1024;
  // Below this, starting a second thread costs about what it saves (a count of 1 MiB in memory
  // takes about 0.1 ms).
  static constexpr int32_t two_thread_stretch = 32 * counting_piece;

 private:
  // The last line a search across a long line found, from `start` to `end` (as end_of_line
  // gives it): going back and forth across one line reads it once. One line: a fixed size.
  struct KnownLine {
    int32_t start = -1;
    int32_t end = -1;
    bool ended = false;  // by a line feed that ends it, just before `end`
  };
  KnownLine known_line_;
  // The line that holds the document's last byte, once the counting pass or a search found it:
  // kept apart from known_line_, which the next long line crossed takes over.
  std::optional<LineHolding> last_line_;

  void place(int32_t start);
  void read_bytes(int32_t offset, int count);
  void read_piece(int32_t offset, uint8_t* buffer, int32_t count, bool first);
  bool join_flag_before(int32_t offset);
  int32_t start_of_line_after(int32_t from, int64_t lines, int32_t limit);
  Found find_by_number(int32_t top_offset, int64_t saved_number, int64_t wanted_number);

  DocumentFile& file_;
  WindowBuffer window_buffer_;  // 32767 blanks until the first load; filled in place
  int32_t window_start_ = 0;
  int16_t window_length_ = 0;
  bool window_at_start_ = false;
  bool window_at_end_ = false;
  LineTable line_starts_;
  int16_t complete_lines_ = 0;
  bool last_line_form_feed_ = false;  // the window's last complete line is a form-feed rule
  int32_t total_lines_ = 0;
  bool lines_counted_ = false;
  int64_t document_reads_ = 0;
  int64_t bytes_read_ = 0;
};

}  // namespace ziruda
