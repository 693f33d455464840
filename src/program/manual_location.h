#pragma once
// Where an installed viewer finds its manual: beside its own program file, in a folder given
// relative to the program's folder (../share/ziruda for a usual install), so that an installed
// tree works under any prefix and after it has been moved. The current directory's document
// comes first; the manual is taken only where the current directory has none.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ziruda {

// Remembers main's argv[0], for finding the program's file where the system cannot tell it.
void note_started_as(const char* argv0);

// The files the program may have been started from, best first: `argv0` itself when it holds
// a slash (then it is relative to the directory the program started in), otherwise `argv0` in
// each folder of `search_path` (a PATH value; an empty entry is the current directory).
std::vector<std::string> program_candidates(std::string_view argv0, std::string_view search_path);

// The manual of the program file `program` (its real path, symbolic links resolved): the
// program's folder joined with `manual_from_bin` and ZIRUDA.TXT; "" when `program` names no
// folder.
std::string manual_beside(std::string_view program, std::string_view manual_from_bin);

// The installed manual of the running program, its path normalised (no "..", links resolved),
// or "" when there is none (as in the build tree, where no manual lies beside the program).
std::string installed_manual();

}  // namespace ziruda
