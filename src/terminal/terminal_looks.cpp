#include "terminal/terminal_looks.h"

#include "console/cp437.h"

namespace ziruda {

namespace {

// The PC palette: colours 0 to 15 as the colour adapter shows them.
constexpr uint32_t pc_palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A PC colour's ANSI number: the PC counts blue as bit 0 and red as bit 2, ANSI the other way.
int ansi_of(int pc) {
  return (pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

std::string ascii_stand_in(char32_t c) {
  if (c < 0x80) return std::string(1, char(c));
  switch (c) {
    case 0x00A0:
      return " ";
    case 0x2500:
    case 0x2550:
      return "-";
    case 0x2502:
    case 0x2551:
      return "|";
    case 0x2190:
    case 0x25C4:
      return "<";
    case 0x2192:
    case 0x25BA:
      return ">";
    case 0x2191:
    case 0x25B2:
      return "^";
    case 0x2193:
    case 0x25BC:
      return "v";
    default:
      break;
  }
  if (c >= 0x2500 && c <= 0x257F) return "+";  // corners, tees and crossings of the box lines
  return "?";
}

}  // namespace

Look look_for(uint8_t attribute, ColourDepth colours) {
  Look look;
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  look.blink = (attribute & 0x80) != 0;
  switch (colours) {
    case ColourDepth::ansi16:
      look.fg = fg < 8 ? ansi_of(fg) : 8 + ansi_of(fg - 8);
      look.bg = ansi_of(bg);
      break;
    case ColourDepth::truecolor:
      look.fg = 256 + static_cast<int>(pc_palette[fg]);
      look.bg = 256 + static_cast<int>(pc_palette[bg]);
      break;
    case ColourDepth::mono:
      // As the monochrome adapter shows it: black on light grey is reverse, black on black
      // invisible (drawn as a blank), a foreground of 1 underlined, bit 3 bright.
      if ((fg & 7) == 0 && bg == 7) {
        look.reverse = true;
        look.bold = (fg & 8) != 0;
      } else if ((fg & 7) != 0 || bg != 0) {
        look.bold = (fg & 8) != 0;
        look.underline = (fg & 7) == 1;
      }
      break;
  }
  return look;
}

namespace {

void add_colour(std::string& parts, int colour, bool foreground) {
  if (!parts.empty()) parts += ';';
  if (colour < 0) {
    parts += foreground ? "39" : "49";
  } else if (colour >= 256) {
    const int rgb = colour - 256;
    parts += foreground ? "38;2;" : "48;2;";
    parts += std::to_string((rgb >> 16) & 0xFF);
    parts += ';';
    parts += std::to_string((rgb >> 8) & 0xFF);
    parts += ';';
    parts += std::to_string(rgb & 0xFF);
  } else if (colour < 8) {
    parts += std::to_string((foreground ? 30 : 40) + colour);
  } else {
    parts += std::to_string((foreground ? 90 : 100) + colour - 8);
  }
}

void add_flag(std::string& parts, bool on, const char* set, const char* reset) {
  if (!parts.empty()) parts += ';';
  parts += on ? set : reset;
}

// The SGR parameters that give `want` from the terminal's reset state.
std::string full_look(const Look& want) {
  std::string full = "0";
  if (want.fg >= 0) add_colour(full, want.fg, true);
  if (want.bg >= 0) add_colour(full, want.bg, false);
  if (want.bold) full += ";1";
  if (want.underline) full += ";4";
  if (want.blink) full += ";5";
  if (want.reverse) full += ";7";
  return full;
}

// The SGR parameters that turn `had` into `want`.
std::string look_changes(const Look& had, const Look& want) {
  std::string changes;
  if (want.fg != had.fg) add_colour(changes, want.fg, true);
  if (want.bg != had.bg) add_colour(changes, want.bg, false);
  // SGR 22 ends bold and faint alike.
  if (want.bold != had.bold) add_flag(changes, want.bold, "1", "22");
  if (want.underline != had.underline) add_flag(changes, want.underline, "4", "24");
  if (want.blink != had.blink) add_flag(changes, want.blink, "5", "25");
  if (want.reverse != had.reverse) add_flag(changes, want.reverse, "7", "27");
  return changes;
}

}  // namespace

std::string look_sequence(const Look& want, const Look* had) {
  // By the changes alone, unless from the reset state is shorter.
  const std::string full = full_look(want);
  std::string parts = had ? look_changes(*had, want) : full;
  if (parts.size() > full.size()) parts = full;
  return "\x1b[" + (parts == "0" ? std::string() : parts) + "m";
}

std::string glyph_text(uint8_t character, bool utf8) {
  const char32_t c = cp437_to_unicode[character];
  // Control codes never reach the terminal: the table gives every byte below 32 a glyph.
  return utf8 ? utf8_of(c) : ascii_stand_in(c);
}

}  // namespace ziruda
