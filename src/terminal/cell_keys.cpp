#include "terminal/cell_keys.h"

#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ziruda {

CellKeys::CellKeys(ColourDepth colours, bool utf8) {
  const bool mono = colours == ColourDepth::mono;
  for (int i = 0; i < 256; ++i) {
    const Look look = look_for(uint8_t(i), colours);
    blank_glyph_[i] = glyph_text(uint8_t(i), utf8) == " ";
    invisible_[i] = mono && (i & 0x77) == 0;
    // Underlined or reversed, a blank shows its foreground; otherwise only its background and
    // blinking (which some terminals show as a bright background) can be seen.
    blank_hides_foreground_[i] = !look.reverse && !look.underline;
    blank_seen_[i] = uint8_t(mono ? i & 0x80 : i & 0xF0);
  }
  third_blank_ = blank_glyph_[255] ? 255 : ' ';
  simple_blanks_ = !mono;
  for (int i = 0; i < 256; ++i) {
    const bool blank = i == 0 || i == ' ' || i == third_blank_;
    if (blank_glyph_[i] != blank || blank_hides_foreground_[i] != 1 || blank_seen_[i] != (i & 0xF0))
      simple_blanks_ = false;
  }
}

KeyChanges CellKeys::take_keys(const Screen& next, const PageKeys& shown, PageKeys& keys) const {
  KeyChanges changes;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight cells at a time, where the blanks are simple: a cell is a blank when its character is
  // 0, 32 or the third blank (32 again where there is none); its key is then a space in its
  // background and blinking, else character << 8 | attribute. (A key loop spends a few
  // microseconds less in every frame.)
  if (simple_blanks_) {
    const __m128i low_byte = _mm_set1_epi16(0x00FF), zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi16(' '), third = _mm_set1_epi16(third_blank_);
    const __m128i seen = _mm_set1_epi16(0xF0), blank_space = _mm_set1_epi16(' ' << 8);
    // Counts by lane: each lane counts 250 cells at most.
    __m128i differing = zero, differing_glyphs = zero;
    for (; i + 8 <= keys.size(); i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&next.bytes[2 * i]));
      const __m128i character = _mm_and_si128(v, low_byte);
      const __m128i attribute = _mm_srli_epi16(v, 8);
      const __m128i blank = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi16(character, space), _mm_cmpeq_epi16(character, zero)),
          _mm_cmpeq_epi16(character, third));
      const __m128i plain = _mm_or_si128(_mm_slli_epi16(character, 8), attribute);
      const __m128i blank_key = _mm_or_si128(blank_space, _mm_and_si128(attribute, seen));
      const __m128i key =
          _mm_or_si128(_mm_andnot_si128(blank, plain), _mm_and_si128(blank, blank_key));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&keys[i]), key);
      // -1 in each lane whose cell differs from what is shown: subtracted, it counts one more.
      const __m128i differs = _mm_cmpeq_epi16(
          _mm_cmpeq_epi16(key, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&shown[i]))), zero);
      differing = _mm_sub_epi16(differing, differs);
      differing_glyphs = _mm_sub_epi16(differing_glyphs, _mm_andnot_si128(blank, differs));
    }
    alignas(16) uint16_t lanes[2][8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), differing);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), differing_glyphs);
    for (int lane = 0; lane < 8; ++lane) {
      changes.cells += lanes[0][lane];
      changes.glyphs += lanes[1][lane];
    }
  }
#endif
  for (; i < keys.size(); ++i) {
    const CellKey key = key_of({next.bytes[2 * i], next.bytes[2 * i + 1]});
    keys[i] = key;
    if (shown[i] == key) continue;
    ++changes.cells;
    changes.glyphs += !is_blank(key);
  }
  return changes;
}

}  // namespace ziruda
