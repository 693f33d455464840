#include "console/terminal_device.h"
#include "driver/manual_location.h"
#include "driver/startup.h"

int main(int, char** argv) {
  ziruda::note_started_as(argv[0]);
  auto device = ziruda::make_terminal_device();
  return ziruda::run_program(*device);
}
