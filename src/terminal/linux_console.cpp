#include "terminal/linux_console.h"

#include "base/platform.h"

#if ZIRUDA_LINUX
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>
#endif

namespace ziruda {

namespace {

// The Ctrl bit of the console's shift state (KG_CTRL).
constexpr int ctrl_shift_bit = 2;
#if ZIRUDA_LINUX
static_assert(ctrl_shift_bit == KG_CTRL);
#endif

}  // namespace

bool play_console_tone(int fd, int hz, long ms) {
#if ZIRUDA_LINUX
  // The console's timer counts at the PC's clock rate; a tone is given by its divisor.
  const unsigned long count = hz > 0 ? 1193180ul / unsigned(hz) : 0;
  return ioctl(fd, KDMKTONE, (static_cast<unsigned long>(ms) << 16) | count) == 0;
#else
  (void)fd, (void)hz, (void)ms;
  return false;
#endif
}

std::optional<unsigned char> console_shift_state(int fd) {
#if ZIRUDA_LINUX
  char state = TIOCL_GETSHIFTSTATE;
  if (ioctl(fd, TIOCLINUX, &state) != 0) return std::nullopt;
  return static_cast<unsigned char>(state);
#else
  (void)fd;
  return std::nullopt;
#endif
}

bool console_key_needs_shift_state(Key key) {
  return key == extended_key(scan::left) || key == extended_key(scan::right);
}

Key console_key(Key key, std::optional<unsigned char> shift_state) {
  if (!shift_state || (*shift_state & (1 << ctrl_shift_bit)) == 0) return key;
  if (key == extended_key(scan::left)) return extended_key(scan::ctrl_left);
  if (key == extended_key(scan::right)) return extended_key(scan::ctrl_right);
  return key;
}

}  // namespace ziruda
