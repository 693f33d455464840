#include "console/terminal_device.h"
#include "program/startup.h"

int main() {
  auto device = ziruda::make_terminal_device();
  return ziruda::run_program(*device);
}
