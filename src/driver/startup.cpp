#include "driver/startup.h"

#include <memory>
#include <new>

#include "document/file_routines.h"
#include "document/verify.h"
#include "document/window.h"
#include "driver/attribute_sets.h"
#include "driver/display_check.h"
#include "driver/end_block.h"
#include "driver/preview.h"
#include "driver/steps.h"
#include "reporting/error_handler.h"
#include "viewer/frame.h"

namespace ziruda {

void set_first_window(State& s) {
  place_window_at_start(s);
  s.top_offset = 0;
  s.line_delta = 0;
  s.column_offset = 0;
  s.top_line_number = 1;
  s.total_lines = 0;
  s.reposition_mode = 0;
}

void start_up(State& s, const Options& options) {
  check_display_mode(s);

  const AttributeSet& set = s.video_mode == 7 ? mono_attribute_set : colour_attribute_set;
  for (int i = 0; i <= 33; ++i) s.attribute_table.at(i) = set[static_cast<std::size_t>(i)];

  s.window_buffer.fill(' ');
  s.document_size = 0;
  s.top_index = 1;
  s.attribute_stack.at(1) = 32;
  s.document_handle = 0;
  s.window_start = 0;
  s.document_name = "ZIRUDA.TXT";
  s.exit_code = 0;
  s.document_name += '\0';  // handed to the file system as a zero-terminated name
  s.bar_text.assign(78, ' ');

  if (options.preview) {
    // Hook (--preview): FILE in place of ZIRUDA.TXT, without the check of its size.
    open_preview(s, *options.preview);
  } else {
    open_document(s.document_handle, s.document_size, s.document_name);
    verify_document(s);
  }

  draw_frame(s);

  set_first_window(s);
}

int run_program(Device& device, const Options& options) {
  Console console(device);
  try {
    try {
      // Step 1; an error here comes before the handler and gets the console's short report.
      console.set_colours(7, 0);
      console.clear_screen();
    } catch (const RaisedError& error) {
      note_ending_error(error);  // hook: the error, for the block on stderr
      console.short_report(error);
    }
    // The state is large (the window buffer); it lives on the heap for the whole run.
    std::unique_ptr<State> state;
    try {
      state = std::make_unique<State>(console);
    } catch (const std::bad_alloc&) {
      const RaisedError error{error_no::out_of_memory, location_of(Site::current())};
      note_ending_error(error);  // hook: the error, for the block on stderr
      console.short_report(error);
    }
    // Step 2: from here on every raised error goes to the handler.
    try {
      start_up(*state, options);
      run_viewer(*state, Step::read_window);
    } catch (const RaisedError& error) {
      unexpected_error_handler(*state, error);
    } catch (const std::exception& failure) {
      // Exhausted memory (7) and the other failures the standard library throws get their
      // numbers here, at this place.
      unexpected_error_handler(*state, raised_error_of(failure));
    }
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const TerminalGone&) {
    return exit_status::internal_error;
  }
}

}  // namespace ziruda
