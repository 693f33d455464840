#pragma once
// What the program knows of the terminal it draws on, decided once at the start from TERM, the
// terminal's description and the environment. Every terminal decision of the device reads it;
// a terminal family that needs its own handling is one row of the family table (families.h).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/device.h"
#include "terminal/families.h"
#include "terminal/screen_writer.h"
#include "terminal/terminfo.h"

namespace ziruda {

// What the environment says of the terminal, read once.
struct TerminalEnvironment {
  std::string term;       // TERM ("" when unset)
  bool term_set = false;  // TERM is set, if empty
  bool no_color = false;  // NO_COLOR is set and not empty
  std::string colorterm;  // COLORTERM
  // The alternate screen may be used: ZIRUDA_NO_ALTSCREEN is unset or empty.
  bool alternate_screen = true;
  // The C library's answer, when it could load the user's locale: is its codeset UTF-8?
  std::optional<bool> locale_utf8;
  // The first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
  std::string locale_name;
  bool tmux = false;  // TMUX is set and not empty: the terminal is a tmux pane
  // ZIRUDA_KEY_WAIT_FD: where to tell that a key is awaited (key_wait_notice.h).
  std::string key_wait_fd;
};

struct TerminalProfile {
  bool described = false;  // this machine has a description of TERM
  // The terminal takes the ANSI sequences the viewer sends: not where its description moves the
  // cursor otherwise (vt52, adm3a, hp and their kin), or cannot.
  bool speaks_ansi = true;
  ColourDepth colours = ColourDepth::ansi16;
  bool utf8 = true;
  bool last_column_holds = false;       // terminfo xenl
  bool erase_keeps_background = false;  // terminfo bce
  // The size to take when the terminal does not tell its own.
  int fallback_rows = screen_rows, fallback_columns = screen_columns;
  // Ask whether the terminal speaks the kitty keyboard protocol, and use it when it does.
  bool ask_keyboard_protocol = true;
  ToneMethod tones = ToneMethod::bell;
  // Ctrl on Left and Right shows only in the keyboard's shift state (the Linux console).
  bool ctrl_arrows_from_shift_state = false;
  // The key sequences to take before the families' forms: the description's, less those a
  // family's row gives another key (the application-mode Right and Left, ESC O C / ESC O D,
  // are PuTTY's Ctrl+Right/Left in the normal mode the device keeps).
  std::vector<std::pair<std::string, Key>> key_sequences;
  // The description's way into the alternate screen and back (terminfo smcup / rmcup); both
  // empty where there is none (the Linux console) or the user keeps the main screen.
  std::string enter_alternate_screen, leave_alternate_screen;
};

// Does TERM name a terminal to draw on? Not when it is unset, empty or "dumb".
bool names_a_terminal(std::string_view term);

// The profile of the terminal that `environment` names, with its description (nothing when this
// machine has none).
TerminalProfile profile_of(const TerminalEnvironment& environment,
                           const std::optional<TerminalDescription>& description);

// The bytes that set the terminal up for the page, at the start and again after a resume: into
// the alternate screen (`enter_alternate_screen`, "" to stay on the main screen), and the cursor
// keys in their normal mode, where the arrows send ESC [ C / ESC [ D (never ESC O C / ESC O D,
// which are Ctrl+Right / Ctrl+Left).
std::string start_bytes(std::string_view enter_alternate_screen);

// The kitty keyboard protocol: the query whether the terminal speaks it, followed by the
// device-attributes query that every terminal answers (so that the wait for an answer ends);
// then, where it does, the push of its disambiguation mode, in which Esc is a sequence of its
// own (no waiting to tell it from the start of another).
std::string_view keyboard_protocol_query();
std::string_view keyboard_protocol_push();

// The cursor to a line of its own below the page, in the terminal's own colours, the page's
// rows scrolled up where the terminal has no row below it: on the main screen, a way out that
// cuts the viewer short (Ctrl+C, Ctrl+Z, a fatal signal) leaves the shell's prompt there
// rather than over the key legend. `last_page_row`: the page's last row on the terminal (below
// 25 where the page stands centred).
std::string line_below_the_page(int last_page_row = screen_rows);

// The bytes that give the terminal its own state back on every way out: the keyboard protocol
// popped when it was pushed, the Linux console's tone set back to its own when its escape
// sequences changed it, the main screen back (`leave_alternate_screen`, "" when the viewer drew
// on it), then the whole screen as scrolling region (the cursor saved around the reset, which
// sends it home), its own colours, a visible cursor.
std::string restore_bytes(std::string_view leave_alternate_screen, bool keyboard_protocol_pushed,
                          bool tone_escapes_sent);

// Does the user's terminal take UTF-8, as the locale tells (the same answer the profile has)?
bool speaks_utf8(const TerminalEnvironment& environment);
// Why TERM does not name a terminal (names_a_terminal is false): unset, empty or dumb.
DisplayProblem term_problem(const TerminalEnvironment& environment);

// The environment as this process has it, read once at the start. Sets the C library's
// character type locale from it.
TerminalEnvironment read_terminal_environment();

}  // namespace ziruda
