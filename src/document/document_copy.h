#pragma once
// A document read whole into a copy of the program's own, a file without a name in the folder
// for temporary files: later writes to the file, or a file renamed over it, change nothing the
// viewer reads. What a viewer that follows its file shows.
#include <string_view>

#include "document/document_file.h"

namespace ziruda {

// Opens `name` by its exact name, as DocumentFile::open does, copies its bytes and closes it;
// the file of the outcome is the copy, under the same path. A file that changes while it is
// copied fails as held_by_writer: it is being written, and is worth reading again a moment
// later.
OpenOutcome open_document_copy(std::string_view name);

}  // namespace ziruda
