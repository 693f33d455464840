#pragma once
// Does a libvterm screen show the text page as the screen writer means it? Cell by cell, for the
// part of the page the terminal has room for: the glyph; the background and blinking; the
// foreground only where a glyph is seen (a blank shows none). Header only: the fuzz targets use
// it without the test support library (which brings GoogleTest).
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "console/cp437.h"
#include "console/screen.h"
#include "terminal/terminal_writer.h"

namespace ziruda::test {

// A PC colour's ANSI number: red and blue swapped.
inline int ansi_of(int pc) {
  return (pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

// The PC palette as the 24-bit writer sends it.
inline uint32_t pc_rgb(int pc) {
  static constexpr uint32_t palette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return palette[pc & 15];
}

inline std::string colour_text(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
  if (VTERM_COLOR_IS_INDEXED(&c)) return "index " + std::to_string(c.indexed.idx);
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.rgb.red, c.rgb.green, c.rgb.blue);
  return text;
}

inline bool is_indexed(const VTermColor& c, int index) {
  return VTERM_COLOR_IS_INDEXED(&c) && !VTERM_COLOR_IS_DEFAULT_FG(&c) &&
         !VTERM_COLOR_IS_DEFAULT_BG(&c) && c.indexed.idx == index;
}

inline bool is_rgb(const VTermColor& c, uint32_t rgb) {
  return VTERM_COLOR_IS_RGB(&c) && !VTERM_COLOR_IS_DEFAULT_FG(&c) &&
         !VTERM_COLOR_IS_DEFAULT_BG(&c) &&
         uint32_t(c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue) == rgb;
}

inline bool is_default(const VTermColor& c) {
  return VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c);
}

// The character a terminal cell shows; an erased cell shows a blank.
inline char32_t shown_character(const VTermScreenCell& cell) {
  return cell.chars[0] == 0 ? U' ' : char32_t(cell.chars[0]);
}

// What each character shows as, in UTF-8 or in ASCII, and whether that is a blank.
struct ShownGlyphs {
  std::array<char32_t, 256> character;
  std::array<bool, 256> blank;
};

inline const ShownGlyphs& shown_glyphs(bool utf8) {
  static const auto tables = [] {
    std::array<ShownGlyphs, 2> t{};
    for (int utf = 0; utf < 2; ++utf)
      for (int i = 0; i < 256; ++i) {
        const std::string glyph = glyph_text(uint8_t(i), utf != 0);
        t[utf].character[i] = utf ? cp437_to_unicode[i] : char32_t(uint8_t(glyph[0]));
        t[utf].blank[i] = glyph == " ";
      }
    return t;
  }();
  return tables[utf8];
}

// Where the terminal shows something other than `screen` as the writer with `options` draws it,
// where the page stands (centred on a larger terminal): the first such cell, described; empty
// when every cell it has room for is right.
inline std::string first_wrong_cell(VTermScreen* terminal, const Screen& screen,
                                    const WriterOptions& options) {
  const int rows = std::min(screen_rows, options.terminal_rows);
  const int columns = std::min(options.columns, options.terminal_columns);
  const PageOrigin origin = page_origin(options);
  const bool mono = options.colours == ColourDepth::mono;
  const ShownGlyphs& glyphs = shown_glyphs(options.utf8);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const Cell want = screen.cell(r, c);
      VTermScreenCell got;
      vterm_screen_get_cell(
          terminal, VTermPos{r - 1 + origin.rows_before, c - 1 + origin.columns_before}, &got);
      const int fg = want.attribute & 15, bg = (want.attribute >> 4) & 7;
      const bool blink = (want.attribute & 0x80) != 0;
      // Monochrome: black on black is invisible, black on light grey reversed, blue underlined.
      const bool invisible = mono && (want.attribute & 0x77) == 0;
      const bool reverse = mono && (fg & 7) == 0 && bg == 7;
      const bool underline = mono && !reverse && (fg & 7) == 1;
      const bool bold = mono && !invisible && (fg & 8) != 0;
      const uint8_t character = invisible ? uint8_t(' ') : want.character;
      const char32_t want_char = glyphs.character[character];
      const bool blank = glyphs.blank[character];
      const char* wrong = nullptr;
      // libvterm fills `chars` up to the first 0 only.
      if (shown_character(got) != want_char || (got.chars[0] != 0 && got.chars[1] != 0) ||
          got.width != 1)
        wrong = "glyph";
      else if (bool(got.attrs.blink) != blink)
        wrong = "blinking";
      else if (bool(got.attrs.reverse) != reverse || bool(got.attrs.underline) != underline ||
               (!blank && bool(got.attrs.bold) != bold))
        wrong = "bold, underline or reverse";
      else if (mono                                     ? !is_default(got.bg)
               : options.colours == ColourDepth::ansi16 ? !is_indexed(got.bg, ansi_of(bg))
                                                        : !is_rgb(got.bg, pc_rgb(bg)))
        wrong = "background";
      else if (!blank && (mono ? !is_default(got.fg)
                          : options.colours == ColourDepth::ansi16
                              ? !is_indexed(got.fg, fg < 8 ? ansi_of(fg) : 8 + ansi_of(fg - 8))
                              : !is_rgb(got.fg, pc_rgb(fg))))
        wrong = "foreground";
      if (!wrong) continue;
      char text[200];
      std::snprintf(text, sizeof text,
                    "cell %d,%d: %s; want %02X/%02X (U+%04X), got U+%04X fg %s bg %s%s%s%s%s", r, c,
                    wrong, want.character, want.attribute, unsigned(want_char),
                    unsigned(shown_character(got)), colour_text(got.fg).c_str(),
                    colour_text(got.bg).c_str(), got.attrs.bold ? " bold" : "",
                    got.attrs.underline ? " underline" : "", got.attrs.blink ? " blink" : "",
                    got.attrs.reverse ? " reverse" : "");
      return text;
    }
  }
  return {};
}

}  // namespace ziruda::test
