// ziruda-docgen --source: the notation written from a document's bytes, line by line, so that
// convert() gives the same bytes again.
#include <algorithm>
#include <string>

#include "console/cp437.h"
#include "docgen.h"

namespace ziruda::docgen {

namespace {

constexpr unsigned char code_vt = 11, code_ff = 12, code_si = 15;
constexpr int screen_width = 80;

// Whether the line needs {wide}: a line that is not a rule and shows more than 80 characters, or
// has a code after its 80th (which cuts it on the screen; a hidden line shows none of it).
bool needs_wide(std::string_view line) {
  if (!line.empty() && static_cast<unsigned char>(line[0]) == code_ff) return false;
  const bool hidden = !line.empty() && static_cast<unsigned char>(line[0]) == code_vt;
  int shown = 0;
  for (const char ch : line) {
    if (static_cast<unsigned char>(ch) >= 32) {
      if (++shown > screen_width) return true;
    } else if (shown == screen_width && !hidden) {
      return true;
    }
  }
  return false;
}

void write_line(std::string_view line, std::string& source) {
  if (needs_wide(line)) source += "{wide}";
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte == code_vt) {
      source += "{vt}";
    } else if (byte == code_ff) {
      source += "{ff}";
    } else if (byte == code_si && i == 1 && static_cast<unsigned char>(line[0]) == code_ff) {
      source += "{si}";
    } else if (byte < 32) {
      source += "{" + std::to_string(byte) + "}";
    } else if (byte == '{') {
      source += "{{";
    } else if (byte == '%' && i == 0 && line.size() > 1 && line[1] == '%') {
      source += "{%}";  // not a comment of the source
    } else {
      source += utf8_of(cp437_to_unicode[byte]);
    }
  }
  source += '\n';
}

}  // namespace

Reversal source_of(std::string_view document) {
  Reversal out;
  if (document.empty()) {
    out.problems.push_back({1, 1, "the document is empty; a source holds at least one line"});
    return out;
  }
  int number = 0;
  for (std::size_t at = 0; at < document.size();) {
    ++number;
    // A line runs to its line feed, as the viewer counts lines; a line feed without its CR, a
    // CR elsewhere and a NUL have no form in the notation.
    const std::size_t feed = std::min(document.find('\n', at), document.size());
    std::size_t end = feed;
    const auto column_of = [&](std::size_t i) { return static_cast<int>(i - at) + 1; };
    if (feed == document.size())
      out.problems.push_back({number, column_of(feed), "the last line has no line end (CR LF)"});
    else if (feed == at || document[feed - 1] != '\r')
      out.problems.push_back({number, column_of(feed), "a line feed without its CR before it"});
    else
      end = feed - 1;
    for (std::size_t i = at; i < end; ++i) {
      if (document[i] == '\r')
        out.problems.push_back({number, column_of(i), "a CR without its line feed after it"});
      else if (document[i] == '\0')
        out.problems.push_back(
            {number, column_of(i), "a NUL byte (the viewer's own mark of a joined line)"});
    }
    write_line(document.substr(at, end - at), out.source);
    at = feed + 1;
  }
  return out;
}

}  // namespace ziruda::docgen
