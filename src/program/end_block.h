#pragma once
// What stays on standard error after the end, once the terminal is given back: for a refused
// terminal the line that names the cause; for a fatal exit its message and the cause; for the
// error report its data line and what the error means, with where to report it. One short
// block, nothing for the other ends (Esc, Ctrl+C, a terminal gone).
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "console/display_cause.h"
#include "program/cause_lines.h"
#include "program/options.h"

namespace ziruda {

struct EndFacts {
  ExitStatus status = ExitStatus::ok;
  DisplayCause display;
  DocumentFacts document;
  std::optional<RaisedError> error;  // the error whose report or fatal exit ended the program
};

// The block's lines, without line feeds.
std::vector<std::string> end_block(const EndFacts& facts);

// The facts of the run that the block needs besides those the program reported on its way
// (the current folder, the accepted size, --preview, whether the terminal takes UTF-8 as the
// locale says), then the block.
std::vector<std::string> end_block_of(EndFacts facts, const Options& options, bool utf8);
// Writes it on standard error.
void write_end_block(const EndFacts& facts, const Options& options, bool utf8);

}  // namespace ziruda
