#include "console/terminal_device.h"
#include "program/end_block.h"
#include "program/manual_location.h"
#include "program/options.h"
#include "program/startup.h"

int main(int argc, char** argv) {
  ziruda::note_started_as(argv[0]);
  // The options are read, and help, version and usage errors answered, before anything
  // touches the terminal.
  const ziruda::Options options = ziruda::parse_options(argc, argv);
  if (const auto answer = ziruda::answer_without_viewer(options))
    return ziruda::write_answer(*answer);
  ziruda::EndFacts facts;
  {
    auto device = ziruda::make_terminal_device();
    facts = ziruda::run_to_end(*device, options);
  }
  // The terminal is given back: what stays to be read goes to standard error.
  ziruda::write_end_block(facts, options);
  return facts.status;
}
