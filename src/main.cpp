#include "program/end_block.h"
#include "program/manual_location.h"
#include "program/options.h"
#include "program/preview.h"
#include "program/startup.h"
#include "terminal/terminal_device.h"
#include "terminal/terminal_profile.h"
#include "viewer/render.h"

int main(int argc, char** argv) {
  ziruda::note_started_as(argv[0]);
  // TERM, the colour settings and the locale, read once (this sets the C library's character
  // type locale); the parts that quote text in the user's terminal are told whether it takes
  // UTF-8.
  const ziruda::TerminalEnvironment environment = ziruda::read_terminal_environment();
  const bool utf8 = ziruda::speaks_utf8(environment);
  // The options are read, and help, version and usage errors answered, before anything
  // touches the terminal.
  const ziruda::Options options = ziruda::parse_options(argc, argv, utf8);
  // So is a --preview FILE that cannot be shown.
  auto answer = ziruda::answer_without_viewer(options, utf8);
  if (!answer) answer = ziruda::refuse_preview(options, utf8);
  if (answer) return ziruda::shell_status(ziruda::write_answer(*answer));
  ziruda::EndFacts facts;
  {
    // The page's rows scroll as one region of the terminal.
    auto device =
        ziruda::make_terminal_device(environment, {ziruda::first_page_row, ziruda::last_page_row});
    facts = ziruda::run_to_end(*device, options);
  }
  // The terminal is given back: what stays to be read goes to standard error.
  ziruda::write_end_block(facts, options, utf8);
  return ziruda::shell_status(facts.status);
}
