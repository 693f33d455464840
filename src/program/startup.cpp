#include "program/startup.h"

#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "console/colours.h"
#include "document/document_copy.h"
#include "document/document_file.h"
#include "document/file_watch.h"
#include "document/verify.h"
#include "document/window.h"
#include "program/display_check.h"
#include "program/display_mode.h"
#include "program/manual_location.h"
#include "program/preview.h"
#include "reporting/error_handler.h"
#include "reporting/fatal_exit.h"
#include "viewer/attribute_sets.h"
#include "viewer/viewer.h"

namespace ziruda {

namespace {

// The name as the file system and the status line take it: with its closing byte 0.
constexpr std::string_view terminated_name{document_name, sizeof document_name};

constexpr ExitStatus exit_code_of(Verdict verdict) {
  return verdict == Verdict::missing ? ExitStatus::document_missing : ExitStatus::document_altered;
}

// What start-up found on its way, for the end to tell.
struct StartFacts {
  ColourScheme colour_scheme = ColourScheme::plain;  // the display's, once the check passed
  DisplayCause display;
  OpenFacts open;
};

// The document to show: ZIRUDA.TXT here, or the manual installed beside the viewer when there
// is none here; with --preview, the author's file by its exact name and of any size.
OpenOutcome open_document(const Options& options, Verdict& verdict) {
  if (options.preview) {
    // A copy, so that the author's file can be written again while it is shown.
    OpenOutcome opened = open_document_copy(*options.preview);
    verdict = opened.file                                ? Verdict::accepted
              : opened.failure == OpenFailure::not_found ? Verdict::missing
                                                         : Verdict::altered;
    return opened;
  }
  OpenOutcome opened = DocumentFile::open(terminated_name);
  if (opened.failure == OpenFailure::not_found) {
    if (const std::string manual = installed_manual(); !manual.empty())
      opened = DocumentFile::open(manual);
  }
  verdict = verify_document(opened);
  return opened;
}

// Start-up from the display check on, with the error handler in force, then the viewer; never
// returns. The document and the window live on the heap (the window's buffer is large) for the
// whole run.
[[noreturn]] void start_up(Console& console, const Options& options, StartFacts& noted) {
  const DisplayReport report = console.read_display();
  noted.display = report.cause;
  const Display display = check_display_mode(console, display_mode_of(report));
  noted.colour_scheme = display.colour_scheme;
  const AttributeSet& set = attribute_set_of(display);

  // The preview follows its file, watched from before its first reading on; a manual that
  // changes under the viewer is a fault.
  const std::unique_ptr<FileWatch> watch =
      options.preview ? std::make_unique<FileWatch>(*options.preview) : nullptr;
  Verdict verdict = Verdict::accepted;
  OpenOutcome opened = open_document(options, verdict);
  noted.open = opened;
  if (verdict != Verdict::accepted)
    fatal_exit(console, display.colour_scheme, exit_code_of(verdict));

  const std::string name =
      options.preview ? preview_status_name(*options.preview) + '\0' : std::string(terminated_name);
  const auto file = std::make_unique<DocumentFile>(std::move(*opened.file));
  const auto window = std::make_unique<Window>(*file);
  const auto viewer = std::make_unique<Viewer>(console, *window, display.colour_scheme, set, name);
  if (watch) viewer->follow(*watch);
  viewer->draw_frame();
  viewer->run(step::ReadWindow{});
}

}  // namespace

const AttributeSet& attribute_set_of(const Display& display) {
  return display.video_mode == 7 ? mono_attribute_set : colour_attribute_set;
}

EndFacts run_to_end(Device& device, const Options& options) {
  Console console(device);
  StartFacts noted;
  EndFacts facts;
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
    try {
      start_up(console, options, noted);
    } catch (const RaisedError& error) {
      unexpected_error_handler(console, noted.colour_scheme, error);
    } catch (const std::exception& failure) {
      // Exhausted memory (7) and the other failures the standard library throws get their
      // numbers here, at this place.
      unexpected_error_handler(console, noted.colour_scheme, raised_error_of(failure));
    }
  } catch (const ProgramEnd& end) {
    facts.status = end.status;
    facts.error = end.error;
  } catch (const TerminalGone&) {
    facts.status = ExitStatus::internal_error;
  }
  facts.display = noted.display;
  facts.document.open = noted.open;
  return facts;
}

ExitStatus run_program(Device& device, const Options& options) {
  return run_to_end(device, options).status;
}

}  // namespace ziruda
