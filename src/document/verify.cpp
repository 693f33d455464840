/*
 * Sorts an open's outcome into a verdict: not found first, then no file or another size.
 */
#include "document/verify.h"

namespace ziruda {

Verdict verify_document(const OpenOutcome& opened, int32_t expected_size) {
  if (opened.failure == OpenFailure::not_found) return Verdict::missing;
  if (!opened.file || opened.file->document_size() != expected_size) return Verdict::altered;
  return Verdict::accepted;
}

}  // namespace ziruda
