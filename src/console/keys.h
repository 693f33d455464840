#pragma once
// The viewer's command keys, in one table: the PC scan code the keyboard gives, the terminfo
// capability a terminal names it by, its piece of the key legend, and the command it stands for.
// The key decoder, the terminal description, the command loop and the legend all read it.
#include <array>
#include <optional>
#include <string_view>

#include "console/cp437.h"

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
};

struct CommandKey {
  Command command;
  unsigned char scan_code;  // as the PC keyboard gives it after character 0
  const char* terminfo_name;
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
inline constexpr std::array<CommandKey, 10> command_keys = {{
    {Command::home, 71, "khome", "Home"},
    {Command::end, 79, "kend", "End"},
    {Command::page_up, 73, "kpp", "PgUp"},
    {Command::page_down, 81, "knp", "PgDn"},
    {Command::line_up, 72, "kcuu1", up_arrow_text},
    {Command::line_down, 80, "kcud1", down_arrow_text},
    {Command::column_left, 75, "kcub1", left_arrow_text},
    {Command::column_right, 77, "kcuf1", right_arrow_text},
    {Command::ten_left, 115, "kLFT5", ten_left_text},
    {Command::ten_right, 116, "kRIT5", ten_right_text},
}};

// The character key that leaves the viewer, and its legend.
inline constexpr char esc_character = 27;
inline constexpr std::string_view esc_legend = "Esc=exit";

constexpr const CommandKey& key_of(Command command) {
  for (const CommandKey& key : command_keys)
    if (key.command == command) return key;
  return command_keys[0];
}

constexpr unsigned char scan_code_of(Command command) {
  return key_of(command).scan_code;
}

// The command of an extended key's scan code, if it is one.
constexpr std::optional<Command> command_of_scan_code(unsigned char scan_code) {
  for (const CommandKey& key : command_keys)
    if (key.scan_code == scan_code) return key.command;
  return std::nullopt;
}

}  // namespace ziruda
