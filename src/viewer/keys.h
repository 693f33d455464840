#pragma once
// The viewer's keys, in one table: the PC key, the command it stands for, and its piece of the
// key legend. The command loop looks keys up here and the legend is made from it, in its order.
#include <array>
#include <optional>
#include <string_view>

#include "console/cp437.h"
#include "console/key.h"

namespace ziruda {

enum class Command {
  home,          // the first page
  end,           // the last full page
  page_up,       // a page back
  page_down,     // a page on
  line_up,       // a line back
  line_down,     // a line on
  column_left,   // a column left
  column_right,  // a column right
  ten_left,      // ten columns left
  ten_right,     // ten columns right
  leave,         // the end of the viewer
};

struct CommandKey {
  Key key;
  Command command;
  std::string_view legend;  // how the key legend names it
};

inline constexpr char up_arrow_text[] = {cp437::up_arrow, '\0'};
inline constexpr char down_arrow_text[] = {cp437::down_arrow, '\0'};
inline constexpr char left_arrow_text[] = {cp437::left_arrow, '\0'};
inline constexpr char right_arrow_text[] = {cp437::right_arrow, '\0'};
inline constexpr char ten_left_text[] = {
    'C', 't', 'r', 'l', cp437::left_arrow, '(', cp437::left_arrow, 'x', '1', '0', ')', '\0'};
inline constexpr char ten_right_text[] = {
    'C', 't', 'r', 'l', cp437::right_arrow, '(', cp437::right_arrow, 'x', '1', '0', ')', '\0'};

// In the order of the legend.
inline constexpr std::array<CommandKey, 11> command_keys = {{
    {extended_key(scan::home), Command::home, "Home"},
    {extended_key(scan::end), Command::end, "End"},
    {extended_key(scan::page_up), Command::page_up, "PgUp"},
    {extended_key(scan::page_down), Command::page_down, "PgDn"},
    {extended_key(scan::up), Command::line_up, up_arrow_text},
    {extended_key(scan::down), Command::line_down, down_arrow_text},
    {extended_key(scan::left), Command::column_left, left_arrow_text},
    {extended_key(scan::right), Command::column_right, right_arrow_text},
    {extended_key(scan::ctrl_left), Command::ten_left, ten_left_text},
    {extended_key(scan::ctrl_right), Command::ten_right, ten_right_text},
    {esc_key, Command::leave, "Esc=exit"},
}};

// The command `key` stands for, if it is one.
constexpr std::optional<Command> command_of(Key key) {
  for (const CommandKey& entry : command_keys)
    if (entry.key == key) return entry.command;
  return std::nullopt;
}

// The key of `command`, as the keyboard gives it.
constexpr Key key_of(Command command) {
  for (const CommandKey& entry : command_keys)
    if (entry.command == command) return entry.key;
  return other_key;
}

}  // namespace ziruda
