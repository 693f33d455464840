#pragma once
// Whether the document is the one this viewer was built for: it is recognised by its size.
#include <cstdint>

#include "document/document_file.h"

namespace ziruda {

// The size the shipped document must have, set by the build.
constexpr int32_t expected_document_size = ZIRUDA_EXPECTED_DOCUMENT_SIZE;

enum class Verdict {
  accepted,
  missing,  // no such document
  altered,  // another size, or a file that cannot be shown as the document
};

Verdict verify_document(const OpenOutcome& opened, int32_t expected_size = expected_document_size);

}  // namespace ziruda
