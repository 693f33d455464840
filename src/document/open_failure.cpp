#include "document/open_failure.h"

#include <sys/stat.h>

namespace ziruda {

namespace {
OpenResult g_result;
}

std::string file_kind(unsigned mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

void note_open_result(const OpenResult& result) {
  g_result = result;
}

const OpenResult& last_open_result() {
  return g_result;
}

}  // namespace ziruda
