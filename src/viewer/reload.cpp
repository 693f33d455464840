// A followed file read again: the viewer reads a copy of the file, so nothing the author does to
// the file meanwhile shows until the copy is taken anew.
#include "console/cursor.h"
#include "document/document_copy.h"
#include "viewer/viewer.h"

namespace ziruda {

namespace {

// A file caught while it was written is looked at again this soon; one gone or unreadable is
// looked at now and then besides what the notifications tell.
constexpr int written_delay_ms = 100;
constexpr int missing_delay_ms = 1000;

}  // namespace

Step Viewer::reload_document() {
  OpenOutcome opened = open_document_copy(watch_->path());
  if (!opened.file) {
    if (opened.failure == OpenFailure::held_by_writer) {
      watch_->look_again_after(written_delay_ms);
      return step::AwaitCommand{};
    }
    watch_->look_again_after(missing_delay_ms);
    const Notice now = opened.failure == OpenFailure::not_found ? Notice::gone : Notice::unreadable;
    if (now != notice_) {
      notice_ = now;
      show_notice();
      hide_cursor(console);
    }
    return step::AwaitCommand{};
  }

  const int32_t line = position_.top_line_number;
  // The page stood below the last full page (the keys go down to the last line): the same
  // document read again keeps it there.
  const bool below_last_page =
      window.window_at_end() && position_.top_index > window.last_page_top();
  window.replace_document(std::move(*opened.file));
  notice_ = Notice::read_again;
  key_time_ = clock_();
  if (line > 1) {
    if (const int32_t start = window.start_of_line(line); start > 0) {
      const Step moved = move_to_line(start, line);
      // A full page from that line on, unless the document now ends before one.
      if (below_last_page || !window.window_at_end() ||
          position_.top_index <= window.last_page_top())
        return moved;
    }
    // The document is now shorter: its last full page.
    if (!window.lines_counted()) window.count_lines();
    window.place_at_end();
    return step::ReadWindow{Reposition::end};
  }
  position_.top_line_number = 1;
  return step::ReadWindow{Reposition::start};
}

}  // namespace ziruda
