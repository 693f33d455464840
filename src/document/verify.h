#pragma once
#include "driver/state.h"

namespace ziruda {

// The size the shipped document must have, set by the build.
constexpr int32_t expected_document_size = ZIRUDA_EXPECTED_DOCUMENT_SIZE;

// Returns only when the document is accepted; otherwise sets exit_code and ends through
// fatal_exit.
void verify_document(State& s);

}  // namespace ziruda
