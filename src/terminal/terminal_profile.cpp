#include "terminal/terminal_profile.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace ziruda {

namespace {

// The locale name alone tells its codeset.
bool names_its_codeset(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.find('.') != std::string_view::npos;
}

// Does a family's row give `bytes` another key than the description? Descriptions give the
// application-mode forms of the arrows (xterm's kcuf1 is ESC O C), but the device keeps the
// cursor keys in their normal mode, where those bytes are PuTTY's Ctrl+Right: the rows say what
// the terminal sends in that mode, and such a form of the description is left out.
bool a_family_says_otherwise(std::string_view bytes, Key key) {
  for (const Family& family : families())
    for (const KeyForm& form : family.key_forms)
      if (form.bytes == bytes && form.key != key) return true;
  return false;
}

// The restore bytes live in a fixed buffer that a signal handler sends: a description's
// alternate screen strings longer than this are not taken.
constexpr std::size_t longest_screen_switch = 32;

ColourDepth colours_of(const TerminalEnvironment& env, int described_colours) {
  if (env.no_color || described_colours < 8) return ColourDepth::mono;
  // 24-bit colour is announced only here (and often lost over ssh, sudo and inside tmux).
  if (env.colorterm == "truecolor" || env.colorterm == "24bit") return ColourDepth::truecolor;
  return ColourDepth::ansi16;
}

std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

// Where the C library cannot load the user's locale (not installed, or made for another C
// library than a static viewer's), the locale's name still tells.
bool speaks_utf8(const TerminalEnvironment& env) {
  if (env.locale_utf8) return *env.locale_utf8;
  std::string lower(env.locale_name);
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

DisplayProblem term_problem(const TerminalEnvironment& env) {
  return !env.term_set      ? DisplayProblem::term_unset
         : env.term.empty() ? DisplayProblem::term_empty
                            : DisplayProblem::term_dumb;
}

bool names_a_terminal(std::string_view term) {
  return !term.empty() && term != "dumb";
}

TerminalProfile profile_of(const TerminalEnvironment& environment,
                           const std::optional<TerminalDescription>& description) {
  const Family& family = family_of(environment.term);
  TerminalProfile p;
  p.described = description.has_value();
  p.utf8 = speaks_utf8(environment);
  p.tones = family.tones;
  p.ctrl_arrows_from_shift_state = family.ctrl_arrows_from_shift_state;
  if (!description) {
    // A terminal this machine has no description of (kitty or foot over ssh, say) is still an
    // ANSI terminal: eight colours, no promise about the last column, the common key forms.
    p.colours = colours_of(environment, 8);
    return p;
  }
  p.speaks_ansi = description->ansi_cursor_moves;
  p.colours = colours_of(environment, description->colours.value_or(-1));
  p.last_column_holds = description->last_column_holds;
  p.erase_keeps_background = description->erase_keeps_background;
  if (description->described_rows.value_or(0) > 0) p.fallback_rows = *description->described_rows;
  if (description->described_columns.value_or(0) > 0)
    p.fallback_columns = *description->described_columns;
  for (const auto& entry : description->keys)
    if (!a_family_says_otherwise(entry.first, entry.second)) p.key_sequences.push_back(entry);
  const bool switch_fits = description->enter_alternate_screen.size() <= longest_screen_switch &&
                           description->leave_alternate_screen.size() <= longest_screen_switch;
  if (environment.alternate_screen && switch_fits && !description->enter_alternate_screen.empty() &&
      !description->leave_alternate_screen.empty()) {
    p.enter_alternate_screen = description->enter_alternate_screen;
    p.leave_alternate_screen = description->leave_alternate_screen;
  }
  return p;
}

std::string start_bytes(std::string_view enter_alternate_screen) {
  return std::string(enter_alternate_screen) + "\x1b[?1l";
}

std::string_view keyboard_protocol_query() {
  return "\x1b[?u\x1b[c";
}

std::string_view keyboard_protocol_push() {
  return "\x1b[>1u";
}

std::string line_below_the_page(int last_page_row) {
  return "\x1b[0m\x1b[r\x1b[" + std::to_string(last_page_row) + "H\r\n";
}

std::string restore_bytes(std::string_view leave_alternate_screen, bool keyboard_protocol_pushed,
                          bool tone_escapes_sent) {
  std::string bytes;
  // Popped on the screen it was pushed on: a terminal keeps a keyboard mode for each screen.
  if (keyboard_protocol_pushed) bytes += "\x1b[<u";
  if (tone_escapes_sent) bytes += tone_reset_bytes();
  // The main screen back first: the cursor saved below is then the main screen's own.
  bytes += leave_alternate_screen;
  bytes +=
      "\x1b"
      "7\x1b[r\x1b"
      "8\x1b[0m\x1b[?25h";
  return bytes;
}

TerminalEnvironment read_terminal_environment() {
  TerminalEnvironment env;
  env.term = environment_value("TERM");
  env.term_set = std::getenv("TERM") != nullptr;
  env.no_color = !environment_value("NO_COLOR").empty();
  env.colorterm = environment_value("COLORTERM");
  env.alternate_screen = environment_value("ZIRUDA_NO_ALTSCREEN").empty();
  env.tmux = !environment_value("TMUX").empty();
  env.key_wait_fd = environment_value("ZIRUDA_KEY_WAIT_FD");
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    env.locale_name = environment_value(name);
    if (!env.locale_name.empty()) break;
  }
  // A name that carries its codeset ("en_US.UTF-8"), C, POSIX or none: the C library would
  // load such a locale only to give the answer the name gives (it refuses a locale whose
  // codeset is not the one named), and its loaded tables stay resident, about 150 KiB of the
  // program's peak memory.
  if (names_its_codeset(env.locale_name)) return env;
  if (std::setlocale(LC_CTYPE, "") != nullptr)
    env.locale_utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  return env;
}

}  // namespace ziruda
