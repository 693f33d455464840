/*
 * Quotes a text in one pass. quoted returns a text of plain bytes as it is; otherwise it takes
 * piece after piece, and printable_length decides whether the next one goes into a '...' run or,
 * as a single escaped byte, into a $'...' run.
 */
#include "program/quote.h"

#include <cctype>

#include "console/cp437.h"

namespace ziruda {

namespace {

bool plain_byte(unsigned char c) {
  return std::isalnum(c) != 0 ||
         std::string_view("%+,-./:=@_^").find(char(c)) != std::string_view::npos;
}

// The length of the printable character at the start of `text`, or 0 when its first byte must be
// escaped.
std::size_t printable_length(std::string_view text, bool utf8) {
  const auto first = static_cast<unsigned char>(text[0]);
  if (first >= 0x20 && first < 0x7F) return 1;
  if (!utf8) return 0;
  const auto [c, length, well_formed] = first_utf8_character(text);
  // Printable ASCII has returned above, so a well-formed character below 0xA0 is a control here.
  const bool c1 = c < 0xA0;
  // The marks that change the direction or the joining of the text around them.
  const bool format = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
                      (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
  if (!well_formed || c1 || format) return 0;
  return length;
}

}  // namespace

std::string quoted(std::string_view text, bool utf8) {
  if (text.empty()) return "''";
  bool plain = true;
  for (const char ch : text) plain = plain && plain_byte(static_cast<unsigned char>(ch));
  if (plain) return std::string(text);

  std::string out;
  bool in_quotes = false, in_escapes = false;
  // At most one run is open at a time; this ends it before the other kind starts.
  const auto close = [&] {
    if (in_quotes || in_escapes) out += '\'';
    in_quotes = in_escapes = false;
  };
  while (!text.empty()) {
    const std::size_t length = printable_length(text, utf8);
    if (length == 0) {
      if (!in_escapes) close(), out += "$'", in_escapes = true;
      const auto byte = static_cast<unsigned char>(text[0]);
      out += '\\';
      // Always three octal digits, so that a digit following in the text cannot join the escape:
      // byte 233 gives \351, a line feed \012.
      out += char('0' + (byte >> 6));
      out += char('0' + ((byte >> 3) & 7));
      out += char('0' + (byte & 7));
      text.remove_prefix(1);
      continue;
    }
    if (!in_quotes) close(), out += '\'', in_quotes = true;
    // A single-quoted run cannot hold a quote, so the run ends, an escaped quote follows and a new
    // run opens; in_quotes therefore stays true.
    if (text[0] == '\'')
      out += "'\\''";
    else
      out += text.substr(0, length);
    text.remove_prefix(length);
  }
  close();
  return out;
}

}  // namespace ziruda
