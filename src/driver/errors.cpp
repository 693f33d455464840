#include "driver/errors.h"

#include <limits>
#include <string_view>

namespace ziruda {

namespace {

// The subsystem is the folder that holds the file itself (src/driver/startup.cpp: driver). Only
// that last folder counts: a checkout that lies under a folder named like a subsystem (say
// /home/me/reporting/ziruda) must not change the numbers.
uint32_t subsystem_of(std::string_view file) {
  static const struct {
    std::string_view folder;
    uint32_t number;
  } folders[] = {{"driver", 1}, {"document", 2}, {"viewer", 3}, {"reporting", 4}, {"console", 5}};
  const std::size_t name_start = file.find_last_of('/');
  if (name_start == std::string_view::npos) return 6;
  const std::string_view folders_part = file.substr(0, name_start);
  const std::size_t folder_start = folders_part.find_last_of('/');
  const std::string_view folder =
      folder_start == std::string_view::npos ? folders_part : folders_part.substr(folder_start + 1);
  for (const auto& f : folders)
    if (folder == f.folder) return f.number;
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
