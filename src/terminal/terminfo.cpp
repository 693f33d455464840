#include "terminal/terminfo.h"

#include <curses.h>
#include <term.h>

namespace ziruda {

namespace {

// tigetstr gives nullptr for an absent capability and (char*)-1 for a name that is not a
// string capability.
const char* string_capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

// tigetnum gives -1 for an absent capability and -2 for a name that is not a number.
std::optional<int> number_capability(const char* name) {
  const int value = tigetnum(const_cast<char*>(name));
  if (value < 0) return std::nullopt;
  return value;
}

// A string capability without its padding ($<5>, $<2*/>): the delays are for terminals of
// another age, and the bytes go out in one write.
std::string without_padding(const char* value) {
  std::string out;
  if (value == nullptr) return out;
  for (const char* at = value; *at != '\0'; ++at) {
    if (at[0] == '$' && at[1] == '<') {
      const char* end = at + 2;
      while (*end != '\0' && *end != '>' &&
             ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/'))
        ++end;
      if (*end == '>') {
        at = end;
        continue;
      }
    }
    out += *at;
  }
  return out;
}

// Does the description's cup move the cursor as ANSI terminals do? Tried with a row and a column
// of two digits each after the 1 that %i adds: ESC [ 12 ; 35 H (or f, the same move).
bool ansi_cursor_moves() {
  const char* cup = string_capability("cup");
  if (cup == nullptr) return false;
  const char* moved = tiparm(cup, 11, 34);
  if (moved == nullptr) return false;
  const std::string move = without_padding(moved);
  return move == "\x1b[12;35H" || move == "\x1b[12;35f";
}

// The keys whose forms differ from terminal to terminal, by their terminfo capabilities.
constexpr struct {
  const char* capability;
  Key key;
} described_keys[] = {
    {"khome", extended_key(scan::home)},      {"kend", extended_key(scan::end)},
    {"kpp", extended_key(scan::page_up)},     {"knp", extended_key(scan::page_down)},
    {"kcuu1", extended_key(scan::up)},        {"kcud1", extended_key(scan::down)},
    {"kcub1", extended_key(scan::left)},      {"kcuf1", extended_key(scan::right)},
    {"kLFT5", extended_key(scan::ctrl_left)}, {"kRIT5", extended_key(scan::ctrl_right)},
};

}  // namespace

std::optional<TerminalDescription> describe_terminal(const char* term, int fd) {
  int error = 0;
  if (setupterm(const_cast<char*>(term), fd, &error) != OK) return std::nullopt;
  TerminalDescription d;
  d.colours = number_capability("colors");
  d.last_column_holds = tigetflag(const_cast<char*>("xenl")) > 0;
  d.erase_keeps_background = tigetflag(const_cast<char*>("bce")) > 0;
  d.ansi_cursor_moves = ansi_cursor_moves();
  d.described_rows = number_capability("lines");
  d.described_columns = number_capability("cols");
  d.enter_alternate_screen = without_padding(string_capability("smcup"));
  d.leave_alternate_screen = without_padding(string_capability("rmcup"));
  for (const auto& described : described_keys)
    if (const char* value = string_capability(described.capability))
      d.keys.emplace_back(value, described.key);
  // Everything needed is copied out: the loaded description goes.
  del_curterm(set_curterm(nullptr));
  return d;
}

}  // namespace ziruda
