#include "document/line_index.h"

#include <cstring>

#include "base/errors.h"
#include "document/line_rule.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ziruda {

namespace {

// Calls visit(offset) for every LF, VT and FF of bytes[0, length), in order, until it returns
// false. These three are the only bytes the line rule looks at, so the scan finds them 32 bytes
// at a time and passes over everything else without a branch per byte.
template <typename Visit>
inline void for_each_mark(const uint8_t* bytes, std::size_t length, Visit visit) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i ten = _mm_set1_epi8(10);
  const __m128i two = _mm_set1_epi8(2);
  // b is 10, 11 or 12 exactly when min(b - 10, 2) == b - 10 (bytes taken unsigned).
  const auto marks = [&](const uint8_t* p) {
    const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), ten);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, two), x)));
  };
  for (; i + 32 <= length; i += 32) {
    uint32_t mask = marks(bytes + i) | marks(bytes + i + 16) << 16;
    while (mask != 0) {
      if (!visit(i + static_cast<std::size_t>(__builtin_ctz(mask)))) return;
      mask &= mask - 1;
    }
  }
#endif
  for (; i < length; ++i)
    if (static_cast<uint8_t>(bytes[i] - 10) < 3 && !visit(i)) return;
}

}  // namespace

bool holds_join_mark(const uint8_t* bytes, std::size_t count) {
  return std::memchr(bytes, 11, count) != nullptr || std::memchr(bytes, 12, count) != nullptr;
}

void index_lines(int16_t count, int16_t& line_total, LineTable& line_starts, int first,
                 WindowBuffer& buffer) {
  if (first < 1 || first > last_line_entry) raise_error(error_no::index_out_of_bounds);
  const std::size_t length = count > 0 ? static_cast<std::size_t>(count) : 0;
  uint8_t* const data = buffer.data();
  int out = first;
  std::size_t end = length;
  LineRule rule;
  for_each_mark(data, length, [&](std::size_t at) {
    switch (rule.take(data[at])) {
      case LineMark::joined_break:
        // The LF, and the CR before it, become NULs. A bare LF leaves the byte before it
        // alone; it belongs to the line.
        data[at] = 0;
        if (at > 0 && data[at - 1] == '\r') data[at - 1] = 0;
        break;
      case LineMark::line_end:
        if (out > last_line_entry) {
          end = line_starts[out - 1];  // cut after the last recorded line break
          return false;
        }
        line_starts[out++] = static_cast<uint16_t>(at + 1);
        break;
      default:
        break;
    }
    return true;
  });
  line_total = static_cast<int16_t>(out - first);
  for (int i = 0; i < page_rows; ++i) line_starts[out + i] = static_cast<uint16_t>(end);
}

std::optional<int16_t> find_line_index(int32_t position, const LineTable& line_starts, int32_t base,
                                       int last) {
  const int stop = last < line_table_size ? last : line_table_size;
  for (int i = 1; i <= stop; ++i) {
    const int32_t start = base + static_cast<int32_t>(line_starts[i]);
    if (start == position) return static_cast<int16_t>(i);
    if (start > position) break;
  }
  return std::nullopt;
}

}  // namespace ziruda
