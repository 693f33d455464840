// Placeholder until the document routines land: every document is accepted.
#include "document/verify.h"

namespace ziruda {

void verify_document(State& /*s*/) {}

}  // namespace ziruda
