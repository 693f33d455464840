#pragma once
// ziruda-docgen: turns the readable UTF-8 source of the viewer's document into ZIRUDA.TXT
// (code page 437, CR LF line ends, in-band control codes), and refuses a source whose text
// would not show as it reads.
#include <string>
#include <string_view>
#include <vector>

namespace ziruda::docgen {

// One fault of the source, at a line and column counted from 1 (columns count characters, not
// bytes, of the source line).
struct Problem {
  int line;
  int column;
  std::string message;
};

struct Conversion {
  std::string document;           // the bytes of ZIRUDA.TXT; complete only without problems
  std::vector<Problem> problems;  // in source order
};

Conversion convert(std::string_view source);

// "line 12, column 7: message"
std::string describe(const Problem& problem);

// The other way: a source in the notation from a document (code page 437, CR LF line ends).
// convert() of the source gives the document's bytes again. What the notation cannot hold (a
// line feed without its CR, a lone CR, a NUL byte, a last line without its line end) is a
// problem at the document's line and column (columns count bytes); the source is then not
// complete.
struct Reversal {
  std::string source;
  std::vector<Problem> problems;
};
Reversal source_of(std::string_view document);

// The document as one self-contained web page (no script, no other file) titled `title`: each
// row as the viewer draws it on a colour display, in the PC palette, hidden text left out,
// joined lines and rules as the viewer shows them, long lines whole (the page scrolls
// sideways). Each row is one line of the page's <pre>, a run of one attribute one
// <span class="aXX"> (XX the attribute in hex); the first row of line N has an anchor "LN".
std::string web_page_of(std::string_view document, std::string_view title);

// The source notation, as --help prints it.
extern const char notation_help[];

}  // namespace ziruda::docgen
