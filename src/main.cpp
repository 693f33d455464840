#include <iostream>

#include "console/terminal_device.h"
#include "driver/end_block.h"
#include "driver/options.h"
#include "driver/startup.h"

int main(int argc, char** argv) {
  // Hook (command line): options are read, and help, version and usage errors answered,
  // before anything touches the terminal.
  const ziruda::Options options = ziruda::parse_options(argc, argv);
  if (const auto status = ziruda::answer_without_viewer(options, std::cout, std::cerr))
    return *status;
  int status = 0;
  {
    auto device = ziruda::make_terminal_device();
    status = ziruda::run_program(*device, options);
  }
  // Hook (stderr block): after the terminal has been given back.
  ziruda::write_end_block(status, options);
  return status;
}
