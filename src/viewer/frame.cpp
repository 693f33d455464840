#include "viewer/frame.h"

#include <algorithm>
#include <array>

namespace ziruda {

namespace {

constexpr std::size_t bar_width = 78;   // the screen less its first and last column
constexpr std::size_t shown_name = 64;  // a longer document name keeps its last 64 characters

constexpr char up_arrow = 24, down_arrow = 25, right_arrow = 26, left_arrow = 27;

// The legend as it is put together, piece by piece.
constexpr std::array<std::string_view, 17> legend_pieces = {
    " KEYS:  Home, End, PgUp, PgDn, ",
    std::string_view(&up_arrow, 1),
    ", ",
    std::string_view(&down_arrow, 1),
    ", ",
    std::string_view(&left_arrow, 1),
    ", ",
    std::string_view(&right_arrow, 1),
    ", Ctrl",
    std::string_view(&left_arrow, 1),
    "(",
    std::string_view(&left_arrow, 1),
    "x10), Ctrl",
    std::string_view(&right_arrow, 1),
    "(",
    std::string_view(&right_arrow, 1),
    "x10), Esc=exit ",
};

constexpr std::size_t legend_length() {
  std::size_t n = 0;
  for (const auto piece : legend_pieces) n += piece.size();
  return n;
}
static_assert(legend_length() == bar_width, "the legend fills the bar exactly");

constexpr std::array<char, bar_width> legend_text() {
  std::array<char, bar_width> text{};
  std::size_t at = 0;
  for (const auto piece : legend_pieces)
    for (const char ch : piece) text[at++] = ch;
  return text;
}
constexpr std::array<char, bar_width> legend = legend_text();

}  // namespace

std::string_view key_legend() {
  return {legend.data(), legend.size()};
}

void overwrite_bar_text(std::string& bar_text, std::string_view text) {
  if (bar_text.size() != bar_width) bar_text.assign(bar_width, ' ');
  const std::size_t n = std::min(text.size(), bar_width);
  std::copy_n(text.begin(), n, bar_text.begin());
  std::fill(bar_text.begin() + static_cast<std::ptrdiff_t>(n), bar_text.end(), ' ');
}

void set_bar_colours(State& s) {
  if (s.colour_scheme == 2)
    s.console.set_colours(7, 5);
  else
    s.console.set_colours(0, 7);
}

void draw_frame(State& s) {
  // One blank, then the name with its closing byte 0 (shown as a blank).
  overwrite_bar_text(s.bar_text, "");
  const std::string_view name = s.document_name;
  const std::string_view tail = name.substr(name.size() - std::min(name.size(), shown_name));
  std::copy(tail.begin(), tail.end(), s.bar_text.begin() + 1);
  set_bar_colours(s);
  s.console.position_cursor(1, 2);
  s.console.print(s.bar_text);
  s.console.position_cursor(1, 67);
  s.console.print("Line:");
  overwrite_bar_text(s.bar_text, key_legend());
  s.console.position_cursor(25, 2);
  s.console.print(s.bar_text);
}

}  // namespace ziruda
