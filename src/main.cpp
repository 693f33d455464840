#include "console/terminal_device.h"
#include "program/startup.h"
#include "program/manual_location.h"

int main(int, char** argv) {
  ziruda::note_started_as(argv[0]);
  auto device = ziruda::make_terminal_device();
  return ziruda::run_program(*device);
}
