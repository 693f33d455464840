#include "document/line_index.h"

namespace ziruda {

void index_lines(int16_t count, int16_t& line_total, LineTable& line_starts, int first,
                 WindowBuffer& buffer) {
  bool join = false;
  int out = first;
  int16_t total = 0;
  for (int p = 1; p <= count; ++p) {
    const uint8_t byte = buffer[static_cast<std::size_t>(p - 1)];
    if (byte == 11 || byte == 12) {
      join = true;
    } else if (byte == 10) {
      if (join) {
        buffer[static_cast<std::size_t>(p - 1)] = 0;
        if (p >= 2) buffer[static_cast<std::size_t>(p - 2)] = 0;
        join = false;
      } else {
        line_starts.at(out) = static_cast<uint16_t>(p);
        ++out;
        ++total;
      }
    }
  }
  line_total = total;
  for (int i = 0; i < page_rows; ++i) line_starts.at(out + i) = static_cast<uint16_t>(count);
}

void find_line_index(int16_t& index, int32_t position, const LineTable& line_starts, int32_t base) {
  for (int i = 1; i <= line_table_size; ++i) {
    if (base + static_cast<int32_t>(line_starts[i]) == position) {
      index = static_cast<int16_t>(i);
      return;
    }
  }
}

}  // namespace ziruda
