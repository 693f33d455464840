#pragma once
// The last two line ends of a stretch of the document, noted by the counting pass on its way, so
// that End on a last line longer than the window knows where that line starts.
#include <cstddef>
#include <cstdint>

namespace ziruda {

// The offsets of the last two line feeds that end a line, the last one first (-1: none).
struct LastLineEnds {
  int32_t last = -1;
  int32_t before = -1;
};

// The last line feed of bytes[0, count), or nullptr.
const uint8_t* last_line_feed(const uint8_t* bytes, std::size_t count);

// Notes the last line ends of a counted stretch of `count` bytes at file offset `at` into
// `ends`, `lines` of them (the count of the stretch, > 0) with the join flag `join` before its
// first byte.
void note_last_line_ends(const uint8_t* bytes, int32_t count, int32_t at, bool join, int32_t lines,
                         LastLineEnds& ends);

// `ends` followed by a later stretch that holds `lines` line ends, whose last two are `later`
// (noted from none).
void add_later_ends(LastLineEnds& ends, const LastLineEnds& later, int32_t lines);

}  // namespace ziruda
