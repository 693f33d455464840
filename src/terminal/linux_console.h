#pragma once
// The Linux virtual console's own calls: its speaker and its keyboard's shift state. Where they
// cannot be made (another system, a remote session, a build without the Linux interfaces) they
// say so, and the device takes the portable way: the tone's escape sequences and the bell, plain
// arrows.
#include <optional>

#include "console/key.h"

namespace ziruda {

// Plays `hz` for `ms` milliseconds on the console's speaker, in the background. False when the
// terminal is no local Linux console.
bool play_console_tone(int fd, int hz, long ms);

// The keyboard's shift state, on a local Linux console only.
std::optional<unsigned char> console_shift_state(int fd);

// The Linux console sends the same bytes for Left and Ctrl+Left (and for Right and Ctrl+Right):
// the key read there, given the shift state at that moment (nothing when it could not be had).
// Any other key stays as it is.
Key console_key(Key key, std::optional<unsigned char> shift_state);

// Does `key` need the shift state to be told apart (Left or Right)?
bool console_key_needs_shift_state(Key key);

}  // namespace ziruda
