/*
 * Looks up a terminal in the terminfo database and copies what it says into a TerminalDescription.
 * setupterm has to succeed first, because the tiget calls read the entry it made current; when it
 * fails, the default description goes back with known still false.
 */
#include "console/terminfo.h"

#include <curses.h>
#include <term.h>

namespace ziruda {

namespace {

struct KeyCapability {
  const char* name;
  unsigned char scan_code;
};
constexpr KeyCapability key_capabilities[] = {
    {"khome", scan::home},       {"kend", scan::end},    {"kpp", scan::page_up},
    {"knp", scan::page_down},    {"kcuu1", scan::up},    {"kcud1", scan::down},
    {"kcub1", scan::left},       {"kcuf1", scan::right}, {"kLFT5", scan::ctrl_left},
    {"kRIT5", scan::ctrl_right},
};

// tigetstr gives nullptr for an absent capability and (char*)-1 for a name that is not a
// string capability.
const char* string_capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

}  // namespace

TerminalDescription describe_terminal(const char* term, int fd) {
  TerminalDescription d;
  int error = 0;
  // With an error pointer given, setupterm returns a failure instead of printing a message and
  // ending the program.
  if (setupterm(const_cast<char*>(term), fd, &error) != OK) return d;
  d.known = true;
  d.colours = tigetnum(const_cast<char*>("colors"));
  d.last_column_holds = tigetflag(const_cast<char*>("xenl")) > 0;
  d.erase_keeps_background = tigetflag(const_cast<char*>("bce")) > 0;
  // tigetnum gives -1 for an absent number, so a known terminal can have -1 here rather than the
  // initial 0.
  d.described_rows = tigetnum(const_cast<char*>("lines"));
  d.described_columns = tigetnum(const_cast<char*>("cols"));
  for (const auto& cap : key_capabilities)
    if (const char* value = string_capability(cap.name))
      d.keys.emplace_back(value, extended_key(cap.scan_code));
  return d;
}

}  // namespace ziruda
