#pragma once
// The program's only direct access to the document file.
#include <cstdint>
#include <string>

#include "driver/state.h"

namespace ziruda {

// Opens `name` read-only. Success: handle and size set. Failure: handle unchanged, size -1 when
// the file does not exist, -65536 for every other failure.
void open_document(int& handle, int32_t& size, const std::string& name);
// Closes the document (Esc); the result is not examined.
void close_document(int& handle);

}  // namespace ziruda
