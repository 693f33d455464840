#pragma once
// The code page 437 character set of the PC text screen.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace ziruda {

// The code page's characters that the program draws itself.
namespace cp437 {
constexpr char up_arrow = 24, down_arrow = 25, right_arrow = 26, left_arrow = 27;
constexpr char box_top_left = '\xC9', box_top_right = '\xBB', box_bottom_left = '\xC8',
               box_bottom_right = '\xBC', box_horizontal = '\xCD', box_vertical = '\xBA';
constexpr char thin_rule = '-', double_rule = '=';
}  // namespace cp437

extern const std::array<char32_t, 256> cp437_to_unicode;

// UTF-8 encoding of one code point.
std::string utf8_of(char32_t c);

// The character at the start of a UTF-8 text (not empty): its code point and its length in
// bytes. A byte that starts no well-formed character (a stray continuation byte, a truncated or
// overlong sequence, a surrogate, a code point beyond U+10FFFF) is a character of its own,
// U+FFFD of length 1, and not `well_formed`.
struct Utf8Character {
  char32_t code;
  std::size_t length;
  bool well_formed;
};
Utf8Character first_utf8_character(std::string_view text);

// The code page 437 byte that shows `c`, or -1 when the code page has no such glyph.
int cp437_of(char32_t c);

}  // namespace ziruda
