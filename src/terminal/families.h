#pragma once
// The terminals that set themselves apart, one row each: how TERM names the family, the byte
// forms of its keys, how it sounds a tone, and its quirks. What the rows differ in is carried
// out by small adapters beside them (linux_console.h, the tone bytes below); the rest of the
// terminal reads the row of the family TERM names.
#include <span>
#include <string>
#include <string_view>

#include "console/key.h"

namespace ziruda {

// The bytes a terminal sends for a key, and the PC key they stand for.
struct KeyForm {
  std::string_view bytes;
  Key key;
};

enum class ToneMethod {
  bell,           // BEL: the terminal's own bell, whatever the frequency
  linux_console,  // the console's speaker, or its tone escape sequences before BEL
};

struct Family {
  std::string_view name;
  std::string_view term_prefix;  // TERM starts so; "" in the last row, which takes any other
  std::span<const KeyForm> key_forms;
  ToneMethod tones = ToneMethod::bell;
  // Ctrl on Left and Right shows only in the keyboard's shift state: the arrows send the same
  // bytes with Ctrl as without.
  bool ctrl_arrows_from_shift_state = false;
};

// Every family; the last is the xterm kind that every other terminal is taken for.
std::span<const Family> families();

// The family whose TERM prefix `term` starts with, else the last.
const Family& family_of(std::string_view term);

// The bytes that sound `hz` for `ms` milliseconds where the terminal has nothing but its bytes
// for it: the Linux console's tone set, then BEL; BEL alone elsewhere.
std::string tone_bytes(ToneMethod method, int hz, long ms);
// The bytes that give the Linux console its own tone back, once tone_bytes changed it.
std::string_view tone_reset_bytes();

}  // namespace ziruda
