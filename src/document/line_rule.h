#pragma once
// The line rule, the one definition every reader of lines follows (the line table, the counting
// pass, the search for a line by number): a line ends with a line feed (10), unless a vertical
// tab (11) or a form feed (12) stands between it and the line feed before it. Such a line is
// joined with the next one; its line feed is a joined line break and ends no line.
#include <cstdint>

namespace ziruda {

constexpr uint8_t line_feed = 10;
constexpr uint8_t form_feed = 12;

constexpr bool is_join_mark(uint8_t byte) {
  return byte == 11 || byte == 12;
}

enum class LineMark { none, join_mark, line_end, joined_break };

// The rule over a run of bytes, one byte at a time. `join` is the state the rule carries from
// byte to byte: a VT or FF came since the last line feed.
struct LineRule {
  bool join = false;

  constexpr LineMark take(uint8_t byte) {
    if (is_join_mark(byte)) {
      join = true;
      return LineMark::join_mark;
    }
    if (byte != line_feed) return LineMark::none;
    const bool joined = join;
    join = false;
    return joined ? LineMark::joined_break : LineMark::line_end;
  }
};

}  // namespace ziruda
