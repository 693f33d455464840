#include "document/line_index.h"

#include <cstring>

namespace ziruda {

namespace {

constexpr uint8_t line_feed = 10;

// 16 bytes at a time, in the compiler's portable vector form (SSE2 or NEON).
using Bytes16 = uint8_t __attribute__((vector_size(16)));

bool any_join_mark(Bytes16 v) {
  // VT and FF are the only bytes b for which b - 11 (wrapping) is below 2.
  const Bytes16 hits = reinterpret_cast<Bytes16>((v - 11) < 2);
  uint64_t low = 0;
  uint64_t high = 0;
  std::memcpy(&low, &hits, 8);
  std::memcpy(&high, reinterpret_cast<const char*>(&hits) + 8, 8);
  return (low | high) != 0;
}

}  // namespace

bool holds_join_mark(const uint8_t* bytes, std::size_t count) {
  if (count >= 16) {
    Bytes16 v;
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
      std::memcpy(&v, bytes + i, 16);
      if (any_join_mark(v)) return true;
    }
    if (i == count) return false;
    std::memcpy(&v, bytes + count - 16, 16);  // the last, overlapping block
    return any_join_mark(v);
  }
  for (std::size_t i = 0; i < count; ++i)
    if (static_cast<uint8_t>(bytes[i] - 11) < 2) return true;
  return false;
}

void index_lines(int16_t count, int16_t& line_total, LineTable& line_starts, int first,
                 WindowBuffer& buffer) {
  if (first < 1 || first > last_line_entry) raise_error(error_no::index_out_of_bounds);
  const std::size_t length = count > 0 ? static_cast<std::size_t>(count) : 0;
  uint8_t* const data = buffer.data();
  int out = first;
  std::size_t end = length;
  std::size_t line = 0;  // start of the line being scanned
  while (line < length) {
    const void* found = std::memchr(data + line, line_feed, length - line);
    if (found == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const uint8_t*>(found) - data);
    if (holds_join_mark(data + line, at - line)) {
      data[at] = 0;
      if (at > 0) data[at - 1] = 0;
    } else {
      if (out > last_line_entry) {
        end = line_starts[out - 1];  // cut after the last recorded line break
        break;
      }
      line_starts[out++] = static_cast<uint16_t>(at + 1);
    }
    line = at + 1;
  }
  line_total = static_cast<int16_t>(out - first);
  for (int i = 0; i < page_rows; ++i) line_starts[out + i] = static_cast<uint16_t>(end);
}

void find_line_index(int16_t& index, int32_t position, const LineTable& line_starts,
                     int32_t base, int last) {
  index = 0;
  const int stop = last < line_table_size ? last : line_table_size;
  for (int i = 1; i <= stop; ++i) {
    const int32_t start = base + static_cast<int32_t>(line_starts[i]);
    if (start == position) {
      index = static_cast<int16_t>(i);
      return;
    }
    if (start > position) return;
  }
}

int32_t count_line_ends(const uint8_t* bytes, int count, bool& join) {
  const std::size_t length = count > 0 ? static_cast<std::size_t>(count) : 0;
  int32_t lines = 0;
  bool carried = join;  // applies to the piece's first line only
  std::size_t line = 0;
  for (;;) {
    const void* found = line < length ? std::memchr(bytes + line, line_feed, length - line)
                                      : nullptr;
    if (found == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const uint8_t*>(found) - bytes);
    if (!carried && !holds_join_mark(bytes + line, at - line)) ++lines;
    carried = false;
    line = at + 1;
  }
  join = carried || holds_join_mark(bytes + line, length - line);
  return lines;
}

}  // namespace ziruda
