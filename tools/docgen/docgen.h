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

// The source notation, as --help prints it.
extern const char notation_help[];

}  // namespace ziruda::docgen
