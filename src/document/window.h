#pragma once
// The document window: at most 32767 bytes of the document, read into window_buffer, with the
// table of its line starts. The window is placed (at the start, at the end, one step on or
// back), then loaded; a line known by its file offset is then found again in it.
//
// After every load, entries 1 to complete_lines + 24 of line_starts are valid and ascending:
// the complete lines of the window, then 23 end markers.
#include <cstdint>

#include "document/document_file.h"
#include "document/window_buffer.h"

namespace ziruda {

enum class Direction : int16_t { back = 0, forward = 1 };

class Window {
 public:
  explicit Window(DocumentFile& file);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowBuffer window_buffer;  // 32767 blanks until the first load; filled in place
  int32_t window_start = 0;
  int16_t window_length = 0;
  bool window_at_start = false;
  bool window_at_end = false;
  LineTable line_starts;
  int16_t complete_lines = 0;
  bool last_line_form_feed = false;  // the window's last complete line is a form-feed rule
  int32_t total_lines = 0;           // the document's line ends; 0 until they are counted
  // Window loads and pieces of the counting pass read from the file; it changes nothing the
  // user sees (tests and benchmarks read it).
  int64_t document_reads = 0;

  int32_t document_size() const { return file_.document_size(); }
  DocumentFile& file() { return file_; }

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

  // The top index of the window's last full page.
  int last_page_top() const { return last_line_form_feed + complete_lines - 22; }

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

  // The counting pass: total_lines from the whole document, read piece by piece.
  void count_lines();
  // The line ends of the document from offset `from` up to `to`, counted from the file with the
  // join flag as it stands at `from`. Uses window_buffer; more than a window's bytes are read in
  // pieces of counting_piece bytes into a buffer of their own, held only while counting.
  int32_t line_ends_between(int32_t from, int32_t to);

  // The bytes of one piece of the counting pass: a multiple of the page size, so that the
  // pieces after the first start on a page, and small enough to stay in the processor's cache
  // between the read that fills a piece and the count that follows it.
  static constexpr int32_t counting_piece = 128 * 1024;

 private:
  void place(int32_t start);
  void read_bytes(int32_t offset, int count);
  bool join_flag_before(int32_t offset);
  int32_t start_of_line_after(int32_t from, int64_t lines, int32_t limit);
  Found find_by_number(int32_t top_offset, int64_t saved_number, int64_t wanted_number);

  DocumentFile& file_;
};

}  // namespace ziruda
