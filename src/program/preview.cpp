#include "program/preview.h"

#include "console/cp437.h"

namespace ziruda {

namespace {

constexpr std::size_t shown_length = 63;

// The code point of the UTF-8 character at the start of `text` and its length; a byte that
// starts no well-formed character is a character of its own, U+FFFD.
std::pair<char32_t, std::size_t> next_character(std::string_view text) {
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return {first, 1};
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (length == 0 || text.size() < length) return {0xFFFD, 1};
  char32_t c = first & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    c = c << 6 | (next & 0x3F);
  }
  return {c, length};
}

}  // namespace

std::string preview_status_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.find_last_of('/');
  std::string_view base =
      slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
  std::string name;
  while (!base.empty() && name.size() < shown_length) {
    const auto [c, length] = next_character(base);
    base.remove_prefix(length);
    const int byte = c < 0x20 || c == 0x7F ? -1 : cp437_of(c);
    name += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return name;
}

}  // namespace ziruda
