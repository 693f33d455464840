#pragma once
// The code page 437 character set of the PC text screen.
#include <algorithm>
#include <array>
#include <string>

namespace ziruda {

extern const std::array<char32_t, 256> cp437_to_unicode;

// UTF-8 encoding of one code point.
std::string utf8_of(char32_t c);

// The code page 437 byte that shows `c`, or -1 when the code page has no such glyph.
int cp437_of(char32_t c);

}  // namespace ziruda
