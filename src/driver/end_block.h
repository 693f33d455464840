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
#include "driver/cause_lines.h"
#include "driver/options.h"

namespace ziruda {

struct EndFacts {
  int status = 0;
  DisplayCause display;
  DocumentFacts document;
  std::optional<RaisedError> error;  // the error whose report or fatal exit ended the program
};

// The block's lines, without line feeds.
std::vector<std::string> end_block(const EndFacts& facts);

// Hook for the error handler and the console's short report: the raised error that ends the
// program, kept for the block.
void note_ending_error(const RaisedError& error);

// The block for `status`, from the facts that the program's parts noted in this run.
std::vector<std::string> end_block_of(int status, const Options& options);
// Writes it on standard error.
void write_end_block(int status, const Options& options);

}  // namespace ziruda
