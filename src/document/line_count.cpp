#include "document/line_count.h"

#include <cstddef>

#include "document/line_rule.h"

// The vector paths are x86's: SSE2, which every x86-64 processor has, and AVX2 and AVX-512
// beside it on x86-64, taken where the processor has them (chosen once, at the first count).
// Elsewhere, 64-bit Arm among them, the byte rule below counts.
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZIRUDA_COUNT_WIDE 1
#else
#define ZIRUDA_COUNT_WIDE 0
#endif

namespace ziruda {

namespace {

// The line rule byte by byte. The block counters below are the same rule on 64 or 128 bytes
// at once (the tests hold every counter to this one).
int32_t count_bytewise(const uint8_t* bytes, std::size_t length, bool& join) {
  int32_t lines = 0;
  LineRule rule{join};
  for (std::size_t p = 0; p < length; ++p)
    if (rule.take(bytes[p]) == LineMark::line_end) ++lines;
  join = rule.join;
  return lines;
}

// The same rule on one block of 64 bytes, given as bit masks (bit i for byte i): `feeds` the
// line feeds, `marks` the VTs and FFs. A line feed ends no line when a mark, or the flag coming
// in, lies between it and the line feed before it. Adding the marks and the flag to the bytes
// that are no line feed (all ones there) carries each of them up to the next line feed, which
// the carry sets; a carry out of the block is the flag after it.
inline int32_t line_ends_of_block(uint64_t feeds, uint64_t marks, bool& flag) {
  uint64_t carried = 0;
  const bool out = __builtin_add_overflow(~feeds, marks, &carried);
  const bool out_of_flag = __builtin_add_overflow(carried, uint64_t{flag}, &carried);
  flag = out || out_of_flag;
  return static_cast<int32_t>(__builtin_popcountll(feeds & ~carried));
}

#if defined(__SSE2__)
// Whole blocks of 64 bytes, 16 at a time. Blocks without a VT or FF, met with the join flag
// clear, have their line feeds counted in bulk, one byte counter per lane (at most 4 a block, so
// 63 blocks fit before the counters are summed); the others by their masks. `done` receives the
// bytes taken, a multiple of 64.
int32_t count_blocks_sse2(const uint8_t* bytes, std::size_t length, bool& join, std::size_t& done) {
  const __m128i lf = _mm_set1_epi8(line_feed);
  // VT and FF less 139 are -128 and -127 (bytes taken signed), the only results below -126.
  const __m128i less = _mm_set1_epi8(static_cast<char>(139)), bound = _mm_set1_epi8(-126);
  int32_t lines = 0;
  bool flag = join;
  __m128i counters = _mm_setzero_si128();
  int blocks = 0;
  auto sum_counters = [&] {
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    lines += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    counters = _mm_setzero_si128();
    blocks = 0;
  };
  auto mask = [](__m128i a, __m128i b, __m128i c, __m128i d) {
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(a))) |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(b))) << 16 |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(c))) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(d))) << 48;
  };
  std::size_t i = 0;
  for (; i + 64 <= length; i += 64) {
    const auto* q = reinterpret_cast<const __m128i*>(bytes + i);
    const __m128i a = _mm_loadu_si128(q), b = _mm_loadu_si128(q + 1), c = _mm_loadu_si128(q + 2),
                  d = _mm_loadu_si128(q + 3);
    auto joins = [&](__m128i v) { return _mm_cmpgt_epi8(bound, _mm_sub_epi8(v, less)); };
    const __m128i fa = _mm_cmpeq_epi8(a, lf), fb = _mm_cmpeq_epi8(b, lf),
                  fc = _mm_cmpeq_epi8(c, lf), fd = _mm_cmpeq_epi8(d, lf);
    const __m128i ja = joins(a), jb = joins(b), jc = joins(c), jd = joins(d);
    if (flag || _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(ja, jb), _mm_or_si128(jc, jd))) != 0) {
      lines += line_ends_of_block(mask(fa, fb, fc, fd), mask(ja, jb, jc, jd), flag);
      continue;
    }
    counters = _mm_sub_epi8(counters, fa);
    counters = _mm_sub_epi8(counters, fb);
    counters = _mm_sub_epi8(counters, fc);
    counters = _mm_sub_epi8(counters, fd);
    if (++blocks == 63) sum_counters();
  }
  sum_counters();
  join = flag;
  done = i;
  return lines;
}
#endif

#if ZIRUDA_COUNT_WIDE
#define ZIRUDA_AVX2 __attribute__((target("avx2,popcnt")))
// The line feeds counted in the 32 byte counters, summed (each of the four sums of eight lanes
// is at most 2016: 16 bits each, as in count_blocks_sse2).
ZIRUDA_AVX2 int32_t sum_of_counters(__m256i counters) {
  const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
  const __m128i halves =
      _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return _mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4);
}

// Bit i: byte i of the 64 bytes of `low` and `high` is all ones.
ZIRUDA_AVX2 uint64_t mask_of(__m256i low, __m256i high) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(low))) |
         static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

// All ones in the bytes that are a VT or FF, as in count_blocks_sse2.
ZIRUDA_AVX2 __m256i join_marks(__m256i v) {
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(-126),
                           _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(139))));
}

// count_blocks_sse2 32 bytes at a time: blocks of 128 bytes, whose masks are taken as two blocks
// of 64 (at most 4 line feeds per lane and block again, so 63 blocks fit before the sum).
ZIRUDA_AVX2 int32_t count_blocks_avx2(const uint8_t* bytes, std::size_t length, bool& join,
                                      std::size_t& done) {
  const __m256i lf = _mm256_set1_epi8(line_feed);
  int32_t lines = 0;
  bool flag = join;
  __m256i counters = _mm256_setzero_si256();
  int blocks = 0;
  std::size_t i = 0;
  for (; i + 128 <= length; i += 128) {
    const auto* q = reinterpret_cast<const __m256i*>(bytes + i);
    const __m256i a = _mm256_loadu_si256(q), b = _mm256_loadu_si256(q + 1),
                  c = _mm256_loadu_si256(q + 2), d = _mm256_loadu_si256(q + 3);
    const __m256i fa = _mm256_cmpeq_epi8(a, lf), fb = _mm256_cmpeq_epi8(b, lf),
                  fc = _mm256_cmpeq_epi8(c, lf), fd = _mm256_cmpeq_epi8(d, lf);
    const __m256i ja = join_marks(a), jb = join_marks(b), jc = join_marks(c), jd = join_marks(d);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(ja, jb), _mm256_or_si256(jc, jd));
    if (flag || !_mm256_testz_si256(any, any)) {
      lines += line_ends_of_block(mask_of(fa, fb), mask_of(ja, jb), flag);
      lines += line_ends_of_block(mask_of(fc, fd), mask_of(jc, jd), flag);
      continue;
    }
    counters = _mm256_sub_epi8(counters, fa);
    counters = _mm256_sub_epi8(counters, fb);
    counters = _mm256_sub_epi8(counters, fc);
    counters = _mm256_sub_epi8(counters, fd);
    if (++blocks == 63) {
      lines += sum_of_counters(counters);
      counters = _mm256_setzero_si256();
      blocks = 0;
    }
  }
  lines += sum_of_counters(counters);
  join = flag;
  done = i;
  return lines;
}
#undef ZIRUDA_AVX2

#define ZIRUDA_AVX512 __attribute__((target("avx512f,avx512bw,popcnt")))
// count_blocks_avx2 64 bytes at a time: the compares give the bit masks of a block of 64
// directly, so the bulk path counts the line feeds of a block by the bits of its mask.
ZIRUDA_AVX512 int32_t count_blocks_avx512(const uint8_t* bytes, std::size_t length, bool& join,
                                          std::size_t& done) {
  const __m512i lf = _mm512_set1_epi8(line_feed);
  // VT and FF less 11 are 0 and 1, the only results at or below 1 (bytes taken unsigned).
  const __m512i vt = _mm512_set1_epi8(11), one = _mm512_set1_epi8(1);
  int32_t lines = 0;
  bool flag = join;
  std::size_t i = 0;
  for (; i + 128 <= length; i += 128) {
    const __m512i a = _mm512_loadu_si512(bytes + i), b = _mm512_loadu_si512(bytes + i + 64);
    const uint64_t fa = _mm512_cmpeq_epi8_mask(a, lf), fb = _mm512_cmpeq_epi8_mask(b, lf);
    const uint64_t ja = _mm512_cmple_epu8_mask(_mm512_sub_epi8(a, vt), one),
                   jb = _mm512_cmple_epu8_mask(_mm512_sub_epi8(b, vt), one);
    if (flag || (ja | jb) != 0) {
      lines += line_ends_of_block(fa, ja, flag);
      lines += line_ends_of_block(fb, jb, flag);
      continue;
    }
    lines += __builtin_popcountll(fa) + __builtin_popcountll(fb);
  }
  join = flag;
  done = i;
  return lines;
}
#undef ZIRUDA_AVX512
#endif

using CountBlocks = int32_t (*)(const uint8_t* bytes, std::size_t length, bool& join,
                                std::size_t& done);

// A line end counter: whole blocks by `blocks` (none: every byte by the byte rule), the rest
// byte by byte.
template <CountBlocks blocks>
int32_t count_with(const uint8_t* bytes, int count, bool& join) {
  const std::size_t length = count > 0 ? static_cast<std::size_t>(count) : 0;
  std::size_t done = 0;
  int32_t lines = 0;
  if constexpr (blocks != nullptr) lines = blocks(bytes, length, join, done);
  return lines + count_bytewise(bytes + done, length - done, join);
}

}  // namespace

std::vector<LineEndCounter> line_end_counters() {
  std::vector<LineEndCounter> counters;
#if ZIRUDA_COUNT_WIDE
  if (__builtin_cpu_supports("avx512bw")) counters.push_back(count_with<count_blocks_avx512>);
  if (__builtin_cpu_supports("avx2")) counters.push_back(count_with<count_blocks_avx2>);
#endif
#if defined(__SSE2__)
  counters.push_back(count_with<count_blocks_sse2>);
#endif
  counters.push_back(count_with<nullptr>);
  return counters;
}

int32_t count_line_ends(const uint8_t* bytes, int count, bool& join) {
  static const LineEndCounter fastest = line_end_counters().front();
  return fastest(bytes, count, join);
}

}  // namespace ziruda
