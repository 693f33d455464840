#include "document/last_line_ends.h"

#include <cstring>

#include "base/platform.h"
#include "document/line_index.h"
#include "document/line_rule.h"

namespace ziruda {

const uint8_t* last_line_feed(const uint8_t* bytes, std::size_t count) {
#if ZIRUDA_LINUX
  return static_cast<const uint8_t*>(::memrchr(bytes, line_feed, count));
#else
  for (std::size_t i = count; i > 0; --i)
    if (bytes[i - 1] == line_feed) return bytes + i - 1;
  return nullptr;
#endif
}

// The line ends are found back from the stretch's end, one line feed after another: a line feed
// ends a line unless a VT or FF lies between it and the line feed before it (or, for the
// stretch's first, the start and the flag coming in). Typical lines take two or three line
// feeds from the end.
void note_last_line_ends(const uint8_t* bytes, int32_t count, int32_t at, bool join, int32_t lines,
                         LastLineEnds& ends) {
  const int wanted = lines >= 2 ? 2 : 1;
  int32_t found[2] = {-1, -1};
  int taken = 0;
  for (const uint8_t* lf = last_line_feed(bytes, static_cast<std::size_t>(count));
       lf != nullptr && taken < wanted;) {
    const uint8_t* before = last_line_feed(bytes, static_cast<std::size_t>(lf - bytes));
    const uint8_t* from = before != nullptr ? before + 1 : bytes;
    const bool joined =
        holds_join_mark(from, static_cast<std::size_t>(lf - from)) || (before == nullptr && join);
    if (!joined) found[taken++] = at + static_cast<int32_t>(lf - bytes);
    lf = before;
  }
  ends.before = wanted == 2 ? found[1] : ends.last;
  ends.last = found[0];
}

void add_later_ends(LastLineEnds& ends, const LastLineEnds& later, int32_t lines) {
  if (lines >= 2) {
    ends = later;
  } else if (lines == 1) {
    ends.before = ends.last;
    ends.last = later.last;
  }
}

}  // namespace ziruda
