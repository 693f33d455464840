// Placeholder until the document routines land: no document is ever found.
#include "document/file_routines.h"

namespace ziruda {

void open_document(int& /*handle*/, int32_t& size, const std::string& /*name*/) {
  size = -1;
}
void close_document(int& /*handle*/) {}

}  // namespace ziruda
