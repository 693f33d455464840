#pragma once
// The lines on standard error that say why the program ended without showing its document, and
// what to do: each starts with the program's name and is one line. Pure functions of what the
// places that found the cause noted; end_block.h puts them together.
#include <cstdint>
#include <string>

#include "console/display_cause.h"
#include "document/document_file.h"

namespace ziruda {

// A refused terminal (status 1).
std::string display_cause_line(const DisplayCause& cause);

struct DocumentFacts {
  bool preview = false;       // --preview FILE: open.path is FILE as given
  std::string folder;         // the current directory as the system gives it; "" when unknown
  OpenFacts open;             // what the open of the document found
  int64_t expected_size = 0;  // the size the viewer accepts
  bool utf8 = true;           // the terminal takes UTF-8 (for the quoting of names)
};

// A document that cannot be shown (status document_missing or document_altered).
std::string document_cause_line(const DocumentFacts& facts);

// A raised error that ended the program (status internal_error or drive_not_ready): what it
// means, where it was raised (the number and location too unless `numbers_shown` by the line
// before), what to do.
std::string error_cause_line(int error_number, uint32_t error_location, bool numbers_shown);

}  // namespace ziruda
