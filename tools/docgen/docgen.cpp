#include "docgen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "console/cp437.h"

namespace ziruda::docgen {

const char notation_help[] =
    R"(The source is UTF-8 text, one source line for each line of the document.

  {N}       control code N, 1 to 31. Codes that carry a colour switch it on;
            the same code again switches it off. Codes nest strictly and every
            line must close what it opens. Not allowed: {0} (NUL, the viewer's
            own mark of a joined line), {10} and {13} (LF and CR: they belong to
            the line end, which the tool writes).
  {vt}      code 11: hides the rest of the line (an author's comment). Only at
            the start of a line; the line is joined with the next one.
  {ff}      code 12: at the start of a line, a rule row of "-" in the rule
            colour; text after it is shown at the row's start. The line is
            joined with the next one. Only at the start of a line.
  {si}      code 15. Right after {ff} it makes the rule a double rule "=".
  {wide}    at the very start of a line: the line may be longer than 80
            characters (it is cut at the screen's edge and scrolls sideways).
  {{        a literal "{". A "}" on its own is always literal.
  {%}       a literal "%", for a line of the document that begins with %%.
  %%        a line that begins with %% is a comment of the source and is not
            written.

Every other character is written as its code page 437 byte. A character with no
code page 437 form is refused, and so are the glyphs of bytes 1 to 31 (in a
document those bytes are control codes). Raw control characters (TAB, CR, ...)
are refused: write them with {N}.

A line may show at most 80 characters; a rule line with text at most 79, so that
the rule keeps at least one cell. A line of 80 characters must end with its 80th
character: a code after it would cut the line on the screen. No line, wide or
not, may pass 16382 bytes: with its line end it then fits the 16384 bytes by which
the viewer's window moves, and so always lies whole in a window the viewer reads.

A rule takes a row besides its line, so a page with rules holds fewer than 23
lines, and PgDn, which moves on by 23, passes over the lines that did not fit.
The tool refuses a line of text that a reader paging down from line 1 would
never see that way; blank lines may stand there.
)";

namespace {

constexpr int screen_width = 80;
constexpr int stack_room = 79;         // pushed codes a row of the viewer can hold
constexpr size_t window_step = 16384;  // bytes the viewer's window moves at a time

// Control codes that carry an attribute in both attribute sets, so that the viewer toggles them.
constexpr bool has_attribute(int code) {
  constexpr std::array<bool, 32> entry = [] {
    std::array<bool, 32> e{};
    for (int c : {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 15, 16, 18, 19, 21, 22, 23, 24, 25, 28, 30, 31})
      e[c] = true;
    return e;
  }();
  return code >= 0 && code < 32 && entry[code];
}

constexpr int code_vt = 11, code_ff = 12, code_si = 15;

struct Item {
  unsigned char byte;
  int column;
  bool printable() const { return byte >= 32; }
};

std::string hex_of(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Decodes one UTF-8 character from `text` at `at`; nullopt (and `at` past the bad byte) when
// the bytes are not UTF-8.
std::optional<char32_t> decode(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int extra;
  char32_t c;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    extra = 1, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    extra = 2, c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    extra = 3, c = lead & 0x07;
  } else {
    ++at;
    return std::nullopt;
  }
  if (at + extra >= text.size()) {
    ++at;
    return std::nullopt;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) {
      ++at;
      return std::nullopt;
    }
    c = (c << 6) | (byte(at + k) & 0x3F);
  }
  static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
    ++at;
    return std::nullopt;
  }
  at += extra + 1;
  return c;
}

class LineReader {
 public:
  LineReader(int number, std::vector<Problem>& problems) : number_(number), problems_(problems) {}

  // Reads one source line (without its LF) into items. Returns false when the line held a fault
  // that leaves its items meaningless for the layout checks.
  bool read(std::string_view text) {
    size_t at = 0;
    int column = 0;
    bool sound = true;
    while (at < text.size()) {
      ++column;
      const auto c = decode(text, at);
      if (!c) {
        report(column, "the bytes here are not UTF-8");
        sound = false;
        continue;
      }
      if (*c == U'{') {
        if (!read_token(text, at, column)) sound = false;
      } else if (*c < 0x20 || *c == 0x7F || (*c >= 0x80 && *c < 0xA0)) {
        report(column, "stray control character " + hex_of(*c) +
                           "; write a control code with its number, as {N}");
        sound = false;
      } else {
        const int b = cp437_of(*c);
        if (b < 0) {
          report(column, hex_of(*c) + " (" + utf8_of(*c) + ") has no code page 437 form");
          sound = false;
        } else if (b < 32) {
          report(column, hex_of(*c) + " (" + utf8_of(*c) + ") is code page 437 byte " +
                             std::to_string(b) + ", a control code in a document; write {" +
                             std::to_string(b) + "} if the code is meant");
          sound = false;
        } else {
          items.push_back({static_cast<unsigned char>(b), column});
        }
      }
    }
    return sound;
  }

  void report(int column, std::string message) {
    problems_.push_back({number_, column, std::move(message)});
  }

  std::vector<Item> items;
  bool wide = false;

 private:
  // Pre: the "{" at `column` has just been read; `at` stands after it.
  bool read_token(std::string_view text, size_t& at, int& column) {
    if (at < text.size() && text[at] == '{') {
      ++at, ++column;
      items.push_back({'{', column - 1});
      return true;
    }
    const size_t close = text.find('}', at);
    const size_t next_open = text.find('{', at);
    if (close == std::string_view::npos || next_open < close) {
      report(column, "a \"{\" without its closing \"}\"; write {{ for a literal brace");
      return false;
    }
    const std::string name(text.substr(at, close - at));
    const int start = column;
    column += 1 + static_cast<int>(std::count_if(name.begin(), name.end(), [](char b) {
                return (static_cast<unsigned char>(b) & 0xC0) != 0x80;
              }));
    at = close + 1;
    if (name == "%") {
      items.push_back({'%', start});
      return true;
    }
    if (name == "wide") {
      if (!items.empty() || wide) {
        report(start, "{wide} must open the line");
        return false;
      }
      wide = true;
      return true;
    }
    int code = -1;
    if (name == "vt") {
      code = code_vt;
    } else if (name == "ff") {
      code = code_ff;
    } else if (name == "si") {
      code = code_si;
    } else if (!name.empty() && name.size() <= 2 &&
               std::all_of(name.begin(), name.end(), [](char d) { return d >= '0' && d <= '9'; })) {
      code = std::stoi(name);
    }
    if (code < 0 || code > 31) {
      report(start, "unknown token {" + name + "}; write {{ for a literal brace");
      return false;
    }
    if (code == 0) {
      report(start, "{0} (NUL) is never written: the viewer uses NUL for joined lines");
      return false;
    }
    if (code == 10 || code == 13) {
      report(start, "{" + name + "} cannot be written: LF and CR belong to the line end");
      return false;
    }
    items.push_back({static_cast<unsigned char>(code), start});
    return true;
  }

  int number_;
  std::vector<Problem>& problems_;
};

// The checks that make a line show as it reads: VT and FF only at its start, codes closed in
// the order opened, and the line within the 80 cells of a row.
void check_layout(LineReader& line) {
  const auto& items = line.items;
  const bool hidden = !items.empty() && items[0].byte == code_vt;
  const bool rule = !items.empty() && items[0].byte == code_ff;

  for (size_t i = 1; i < items.size(); ++i)
    if (items[i].byte == code_vt || items[i].byte == code_ff)
      line.report(items[i].column,
                  std::string(items[i].byte == code_vt ? "{vt}" : "{ff}") +
                      " stands only at the start of a line; after text its line and the next "
                      "take a row each for one line number, which the PgDn check does not "
                      "follow");

  if (rule && line.wide) line.report(items[0].column, "a rule line cannot be {wide}");

  // A line within one window step always lies whole in a window the viewer reads; a longer one
  // is found again only by counting, and one longer than the window can never be the top line.
  if (items.size() + 2 > window_step)
    line.report(items[window_step - 2].column,
                "the line is longer than 16382 bytes, with its line end more than the viewer's "
                "window step");

  // The rule's own codes (FF, and SI right after it) are closed by the joined line end.
  size_t first = 0;
  if (rule) first = (items.size() > 1 && items[1].byte == code_si) ? 2 : 1;
  if (!hidden) {
    std::vector<Item> open;
    for (size_t i = first; i < items.size(); ++i) {
      const Item& item = items[i];
      if (item.printable() || !has_attribute(item.byte) || item.byte == code_vt ||
          item.byte == code_ff)
        continue;
      if (!open.empty() && open.back().byte == item.byte) {
        open.pop_back();
      } else if (std::any_of(open.begin(), open.end(),
                             [&](const Item& o) { return o.byte == item.byte; })) {
        line.report(item.column, "{" + std::to_string(item.byte) + "} closes out of order: {" +
                                     std::to_string(open.back().byte) + "} opened at column " +
                                     std::to_string(open.back().column) + " is still open");
        return;
      } else {
        open.push_back(item);
        if (open.size() > stack_room) {
          line.report(item.column, "more than 79 codes open at once");
          return;
        }
      }
    }
    if (!open.empty())
      line.report(open.back().column,
                  "{" + std::to_string(open.back().byte) + "} is not closed on this line");
  }

  if (line.wide) return;
  const int room = rule ? screen_width - 1 : screen_width;
  int shown = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].printable()) {
      if (!hidden && shown == screen_width) {
        line.report(items[i].column,
                    "a code after the 80th character cuts the line at the screen's edge");
        return;
      }
      continue;
    }
    if (++shown > room) {
      line.report(items[i].column,
                  rule ? "a rule line shows at most 79 characters and its rule"
                       : "the line is longer than 80 characters; begin it with {wide} if that "
                         "is meant");
      return;
    }
  }
}

// One line of the document as the page sees it.
struct ShownLine {
  int source_line;
  bool joined;  // begins with VT or FF: one entry with the line after it
  bool hidden;  // begins with VT: takes no row
  bool blank;   // shows no character and no rule
};

// PgDn moves the top by 23 lines, but a rule takes a row of its own besides its line, so a
// page with rules shows fewer than 23 lines and PgDn passes over the ones that did not fit.
// A reader paging from line 1 never sees them: they must be blank.
void check_paging(const std::vector<ShownLine>& lines, std::vector<Problem>& problems) {
  constexpr int page_rows = 23;
  struct Entry {
    int rows = 0;
    bool blank = true;
    int source_line = 0;
  };
  std::vector<Entry> entries(1);
  for (const ShownLine& line : lines) {
    Entry& entry = entries.back();
    if (!line.hidden) ++entry.rows;
    if (!line.hidden && !line.blank) entry.blank = false;
    if (!line.hidden && entry.source_line == 0) entry.source_line = line.source_line;
    if (!line.joined) entries.emplace_back();
  }
  entries.pop_back();
  for (size_t top = 0; top < entries.size(); top += page_rows) {
    int rows = 0;
    for (size_t k = top; k < std::min(top + page_rows, entries.size()); ++k) {
      rows += entries[k].rows;
      if (rows > page_rows && !entries[k].blank)
        problems.push_back({entries[k].source_line, 1,
                            "PgDn from line 1 passes over this line: the rules on its page take "
                            "rows of their own; make room with blank lines before it"});
    }
  }
}

}  // namespace

Conversion convert(std::string_view source) {
  Conversion out;
  std::vector<ShownLine> shown;
  int number = 0;
  size_t at = 0;
  while (at < source.size()) {
    size_t end = source.find('\n', at);
    if (end == std::string_view::npos) end = source.size();
    const std::string_view text = source.substr(at, end - at);
    at = end + 1;
    ++number;
    if (text.substr(0, 2) == "%%") continue;

    LineReader line(number, out.problems);
    if (line.read(text)) check_layout(line);
    for (const Item& item : line.items) out.document += static_cast<char>(item.byte);
    out.document += "\r\n";
    const auto& items = line.items;
    const bool hidden = !items.empty() && items[0].byte == code_vt;
    const bool rule = !items.empty() && items[0].byte == code_ff;
    const bool blank = !rule && std::none_of(items.begin(), items.end(),
                                             [](const Item& item) { return item.printable(); });
    shown.push_back({number, hidden || rule, hidden, blank});
  }
  if (shown.empty()) {
    out.problems.push_back({std::max(number, 1), 1, "the source holds no line of the document"});
  } else if (shown.back().joined) {
    out.problems.push_back({shown.back().source_line, 1,
                            "the last line begins with {vt} or {ff}, which joins it with a next "
                            "line that does not exist"});
  } else if (out.problems.empty()) {
    check_paging(shown, out.problems);
  }
  return out;
}

std::string describe(const Problem& problem) {
  return "line " + std::to_string(problem.line) + ", column " + std::to_string(problem.column) +
         ": " + problem.message;
}

}  // namespace ziruda::docgen
