#pragma once
// What open_document found, beyond the two failure values of the size: kept aside when it is
// found, read at the end of the program to name the cause of a fatal exit.
//
// Hook for the command line's messages: open_document reports -65536 for every failure but a
// missing file; this is the out-of-band rest of the answer, until the document reports it
// itself.
#include <cstdint>
#include <string>
#include <vector>

namespace ziruda {

enum class OpenProblem {
  none,              // opened: `path` and `size` tell what
  missing,           // no such file (99)
  directory,         // a directory of that name
  not_regular_file,  // a named pipe, a device or a socket: `kind` tells
  cannot_open,       // the system refused: `error` (errno) tells why
  several_matches,   // no exact name, several that differ from it only in case: `matches`
  writer_holds,      // held open for writing, or locked, by another program
  too_large,         // more than 2^31 - 1 bytes: `size`
  cannot_measure,    // the file's kind, flags or end could not be had: `error`
};

struct OpenResult {
  OpenProblem problem = OpenProblem::none;
  std::string path;  // the name opened (a name matched but for case, when one was taken)
  int64_t size = -1;
  int error = 0;
  std::string kind;                  // not_regular_file: "a named pipe", "a device", ...
  std::vector<std::string> matches;  // several_matches, in sorted order
  std::string link;                  // missing: where a link of that name points, if one is
};

// Where `path` points when it is a symbolic link ("" when it is none).
std::string link_target(const std::string& path);

// The kind of a file that is not a regular file, from its st_mode.
std::string file_kind(unsigned mode);

void note_open_result(const OpenResult& result);
const OpenResult& last_open_result();

}  // namespace ziruda
