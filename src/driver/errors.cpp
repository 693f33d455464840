#include "driver/errors.h"

#include <cstring>
#include <limits>

namespace ziruda {

namespace {

uint32_t subsystem_of(const char* file) {
  static const struct {
    const char* folder;
    uint32_t number;
  } folders[] = {
      {"/driver/", 1}, {"/document/", 2}, {"/viewer/", 3}, {"/reporting/", 4}, {"/console/", 5}};
  for (const auto& f : folders)
    if (std::strstr(file, f.folder) != nullptr) return f.number;
  return 6;
}

}  // namespace

uint32_t location_of(const Site& site) {
  return subsystem_of(site.file_name()) << 16 | (site.line() & 0xFFFFu);
}

void raise_error(int number, const Site& site) {
  throw RaisedError{number, location_of(site)};
}

int16_t to_i16(int64_t value, const Site& site) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
    raise_error(error_no::overflow, site);
  return static_cast<int16_t>(value);
}

int32_t to_i32(int64_t value, const Site& site) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    raise_error(error_no::overflow, site);
  return static_cast<int32_t>(value);
}

}  // namespace ziruda
