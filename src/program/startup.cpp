#include "program/startup.h"

#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "console/colours.h"
#include "document/document_file.h"
#include "document/verify.h"
#include "document/window.h"
#include "program/display_check.h"
#include "program/manual_location.h"
#include "reporting/error_handler.h"
#include "reporting/fatal_exit.h"
#include "viewer/attribute_sets.h"
#include "viewer/viewer.h"

namespace ziruda {

namespace {

// The name as the file system and the status line take it: with its closing byte 0.
constexpr std::string_view terminated_name{document_name, sizeof document_name};

constexpr int exit_code_of(Verdict verdict) {
  return verdict == Verdict::missing ? 99 : 97;
}

// Start-up from the display check on, with the error handler in force, then the viewer; never
// returns. The document and the window live on the heap (the window's buffer is large) for the
// whole run.
// `colour_scheme` is the display's, once the display check has passed.
[[noreturn]] void start_up(Console& console, ColourScheme& colour_scheme) {
  const Display display = check_display_mode(console);
  colour_scheme = display.colour_scheme;
  const AttributeSet& set = attribute_set_of(display);

  OpenOutcome opened = DocumentFile::open(terminated_name);
  if (opened.failure == OpenFailure::not_found) {
    // None here: an installed viewer shows the manual installed beside it.
    if (const std::string manual = installed_manual(); !manual.empty())
      opened = DocumentFile::open(manual);
  }
  const Verdict verdict = verify_document(opened);
  if (verdict != Verdict::accepted)
    fatal_exit(console, display.colour_scheme, exit_code_of(verdict));

  const auto file = std::make_unique<DocumentFile>(std::move(*opened.file));
  const auto window = std::make_unique<Window>(*file);
  const auto viewer =
      std::make_unique<Viewer>(console, *window, display.colour_scheme, set, terminated_name);
  viewer->draw_frame();
  viewer->run(Step::read_window);
}

}  // namespace

const AttributeSet& attribute_set_of(const Display& display) {
  return display.video_mode == 7 ? mono_attribute_set : colour_attribute_set;
}

int run_program(Device& device) {
  Console console(device);
  try {
    try {
      // The first step; an error here comes before the handler and gets the console's short
      // report.
      use_colours(console, colours::screen);
      console.clear_screen();
    } catch (const RaisedError& error) {
      console.short_report(error);
    }
    // From here on every raised error goes to the handler.
    ColourScheme colour_scheme = ColourScheme::plain;
    try {
      start_up(console, colour_scheme);
    } catch (const RaisedError& error) {
      unexpected_error_handler(console, colour_scheme, error);
    } catch (const std::exception& failure) {
      // Exhausted memory (7) and the other failures the standard library throws get their
      // numbers here, at this place.
      unexpected_error_handler(console, colour_scheme, raised_error_of(failure));
    }
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const TerminalGone&) {
    return exit_status::internal_error;
  }
}

}  // namespace ziruda
