#include <iostream>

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
  if (const auto status = ziruda::answer_without_viewer(options, std::cout, std::cerr))
    return *status;
  ziruda::EndFacts facts;
  {
    auto device = ziruda::make_terminal_device();
    facts = ziruda::run_to_end(*device, options);
  }
  // The terminal is given back: what stays to be read goes to standard error.
  ziruda::write_end_block(facts, options);
  return facts.status;
}
