#pragma once
// The line ends of a stretch of the document, by the rule of the line table (see line_index.h),
// for the counting pass: nothing is recorded or written.
#include <cstdint>
#include <vector>

namespace ziruda {

// The number of line feeds in `bytes` that end a line. `join` is the join flag: in, its state
// before the first byte; out, its state after the last, so that consecutive pieces count as one
// text.
int32_t count_line_ends(const uint8_t* bytes, int count, bool& join);

// The ways of counting this build and processor have, count_line_ends's own first (64 bytes at
// a time where an x86-64 processor has AVX-512, 32 where it has AVX2, 16 where it has SSE2, then
// byte by byte). All give the same results; the tests check each.
using LineEndCounter = int32_t (*)(const uint8_t* bytes, int count, bool& join);
std::vector<LineEndCounter> line_end_counters();

}  // namespace ziruda
