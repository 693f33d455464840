#include "document/verify.h"

#include "reporting/fatal_exit.h"

namespace ziruda {

void verify_document(State& s) {
  if (s.document_size == -1) {
    s.exit_code = 99;  // not found
    fatal_exit(s);
  }
  // -65536, any other failure to open, never equals a size.
  if (s.document_size != expected_document_size) {
    s.exit_code = 97;  // altered
    fatal_exit(s);
  }
}

}  // namespace ziruda
