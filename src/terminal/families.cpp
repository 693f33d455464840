#include "terminal/families.h"

#include <array>

namespace ziruda {

namespace {

using namespace scan;
constexpr Key ext(uint8_t code) {
  return extended_key(code);
}

// xterm and the terminals that follow it (VTE, Konsole, Alacritty, st, mlterm, tmux, screen,
// Windows Terminal): the cursor keys in both cursor modes, the modifier forms ESC [ 1 ; 5 X
// (Ctrl is 5) and the older ESC [ 5 X, the editing and function keys in the tilde forms.
constexpr KeyForm xterm_forms[] = {
    {"\x1b[A", ext(up)},
    {"\x1b[B", ext(down)},
    {"\x1b[C", ext(right)},
    {"\x1b[D", ext(left)},
    {"\x1b[H", ext(home)},
    {"\x1b[F", ext(end)},
    {"\x1b[1;1A", ext(up)},
    {"\x1b[1;1B", ext(down)},
    {"\x1b[1;1C", ext(right)},
    {"\x1b[1;1D", ext(left)},
    {"\x1b[1;1H", ext(home)},
    {"\x1b[1;1F", ext(end)},
    {"\x1bOA", ext(up)},
    {"\x1bOB", ext(down)},
    {"\x1bOH", ext(home)},
    {"\x1bOF", ext(end)},
    {"\x1b[1;5C", ext(ctrl_right)},
    {"\x1b[1;5D", ext(ctrl_left)},
    {"\x1b[1;5H", ext(ctrl_home)},
    {"\x1b[1;5F", ext(ctrl_end)},
    {"\x1b[5C", ext(ctrl_right)},
    {"\x1b[5D", ext(ctrl_left)},
    {"\x1b[5H", ext(ctrl_home)},
    {"\x1b[5F", ext(ctrl_end)},
    {"\x1bO5C", ext(ctrl_right)},
    {"\x1bO5D", ext(ctrl_left)},
    {"\x1bO5H", ext(ctrl_home)},
    {"\x1bO5F", ext(ctrl_end)},
    // Home and End as the VT220 sends them: tmux, screen, PuTTY, the Linux console.
    {"\x1b[1~", ext(home)},
    {"\x1b[4~", ext(end)},
    {"\x1b[2~", ext(insert)},
    {"\x1b[3~", ext(del)},
    {"\x1b[5~", ext(page_up)},
    {"\x1b[6~", ext(page_down)},
    {"\x1b[1;5~", ext(ctrl_home)},
    {"\x1b[4;5~", ext(ctrl_end)},
    {"\x1b[5;5~", ext(ctrl_page_up)},
    {"\x1b[6;5~", ext(ctrl_page_down)},
    {"\x1bOP", ext(f1)},
    {"\x1bOQ", ext(f2)},
    {"\x1bOR", ext(f3)},
    {"\x1bOS", ext(f4)},
    {"\x1b[11~", ext(f1)},
    {"\x1b[12~", ext(f2)},
    {"\x1b[13~", ext(f3)},
    {"\x1b[14~", ext(f4)},
    {"\x1b[15~", ext(f5)},
    {"\x1b[17~", ext(f6)},
    {"\x1b[18~", ext(f7)},
    {"\x1b[19~", ext(f8)},
    {"\x1b[20~", ext(f9)},
    {"\x1b[21~", ext(f10)},
    {"\x1b[23~", ext(f11)},
    {"\x1b[24~", ext(f12)},
};

// rxvt and urxvt: Home and End of their own, Ctrl+Left/Right in SS3 with a small letter, Ctrl
// with the tilde keys ending in '^'.
constexpr KeyForm rxvt_forms[] = {
    {"\x1b[7~", ext(home)},       {"\x1b[8~", ext(end)},          {"\x1b[7;5~", ext(ctrl_home)},
    {"\x1b[8;5~", ext(ctrl_end)}, {"\x1bOc", ext(ctrl_right)},    {"\x1bOd", ext(ctrl_left)},
    {"\x1b[1^", ext(ctrl_home)},  {"\x1b[7^", ext(ctrl_home)},    {"\x1b[4^", ext(ctrl_end)},
    {"\x1b[8^", ext(ctrl_end)},   {"\x1b[5^", ext(ctrl_page_up)}, {"\x1b[6^", ext(ctrl_page_down)},
};

// The Linux console: F1 to F5 in a form of its own.
constexpr KeyForm linux_console_forms[] = {
    {"\x1b[[A", ext(f1)}, {"\x1b[[B", ext(f2)}, {"\x1b[[C", ext(f3)},
    {"\x1b[[D", ext(f4)}, {"\x1b[[E", ext(f5)},
};

// PuTTY, whatever its TERM (xterm by default): Ctrl+Right/Left as ESC O C / ESC O D. No terminal
// sends these for the plain arrows in the normal cursor-key mode, which the device keeps.
constexpr KeyForm putty_forms[] = {
    {"\x1bOC", ext(ctrl_right)},
    {"\x1bOD", ext(ctrl_left)},
};

// kitty's keyboard protocol, once pushed: Esc, and Ctrl+C and Ctrl+Z (small or capital letter)
// as keys of their own rather than their control characters.
constexpr KeyForm kitty_forms[] = {
    {"\x1b[27u", esc_key},
    {"\x1b[27;1u", esc_key},
    {"\x1b[99;5u", character_key('\x03')},
    {"\x1b[67;5u", character_key('\x03')},
    {"\x1b[122;5u", character_key('\x1a')},
    {"\x1b[90;5u", character_key('\x1a')},
};

constexpr Family family_table[] = {
    // The console's speaker plays any frequency; Ctrl+Left and Left send the same bytes.
    {"Linux console", "linux", linux_console_forms, ToneMethod::linux_console, true},
    {"rxvt", "rxvt", rxvt_forms},
    {"PuTTY", "putty", putty_forms},
    {"kitty", "xterm-kitty", kitty_forms},
    {"xterm and its kin", "", xterm_forms},
};

}  // namespace

std::span<const Family> families() {
  return family_table;
}

const Family& family_of(std::string_view term) {
  for (const Family& f : family_table)
    if (term.starts_with(f.term_prefix)) return f;
  return family_table[std::size(family_table) - 1];
}

std::string tone_bytes(ToneMethod method, int hz, long ms) {
  if (method == ToneMethod::bell) return "\a";
  return "\x1b[10;" + std::to_string(hz) + "]\x1b[11;" + std::to_string(ms) + "]\a";
}

std::string_view tone_reset_bytes() {
  return "\x1b[10]\x1b[11]";
}

}  // namespace ziruda
