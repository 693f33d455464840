// ziruda-long-work: long work between two console operations on the real terminal, as the
// count through a large document is: about 20 s of 128 KiB pieces, with Console::check_break
// between them. The end-to-end tests run it in a pseudo-terminal to see that Ctrl+C, in either
// form, stops it at the next piece.
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "console/console.h"
#include "terminal/terminal_device.h"

int main() {
  using Clock = std::chrono::steady_clock;
  auto device = ziruda::make_terminal_device(ziruda::read_terminal_environment());
  ziruda::Console console(*device);
  try {
    console.clear_screen();
    console.print("working");
    console.key_waiting();  // shows the screen
    std::vector<unsigned char> piece(128 * 1024);
    volatile unsigned sum = 0;  // the count is kept: the work cannot be left out
    const Clock::time_point until = Clock::now() + std::chrono::seconds(20);
    for (unsigned round = 0; Clock::now() < until; ++round) {
      std::memset(piece.data(), static_cast<int>(round), piece.size());
      unsigned lines = 0;
      for (const unsigned char byte : piece) lines += byte == '\n';
      sum = sum + lines;
      console.check_break();
    }
    console.end(ziruda::ExitStatus::ok);
  } catch (const ziruda::ProgramEnd& end) {
    return ziruda::shell_status(end.status);
  }
}
