// ziruda-screenshot: the first page of the shipped manual as an SVG picture, from a real run.
//
//   ziruda-screenshot OUTPUT.svg
//
// Runs the built program in an 80 x 25 pseudo-terminal in a fresh folder holding a copy of
// doc/ZIRUDA.TXT, with COLORTERM=truecolor so that the terminal gets the exact PC palette, waits
// until the first page has settled, and draws every cell as the terminal holds it: one rectangle
// per run of one background colour, one text per run of non-blank cells of one foreground
// colour, 9 x 16 pixels a cell. Esc ends the program afterwards; a run that does not reach the
// first page writes nothing and fails.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "console/cp437.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

constexpr int rows = 25, columns = 80;
constexpr int cell_width = 9, cell_height = 16;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The PC's 16 colours, by their PC numbers.
constexpr Rgb pc_palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

// A terminal colour as the PC shows it. An indexed colour is one of the terminal's standard
// colours, whose order has red and blue the other way round from the PC's; the terminal's own
// default is the PC's light grey on black.
Rgb rgb_of(const TermColour& c, bool foreground) {
  switch (c.kind) {
    case TermColour::rgb:
      return {c.r, c.g, c.b};
    case TermColour::indexed:
      if (c.index >= 0 && c.index < 16) {
        static constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return pc_palette[pc_of_ansi[c.index % 8] + (c.index >= 8 ? 8 : 0)];
      }
      break;
    case TermColour::terminal_default:
      break;
  }
  return foreground ? pc_palette[7] : pc_palette[0];
}

struct Shown {
  std::string glyph;  // UTF-8
  Rgb fg, bg;
  bool bold = false, underline = false;
};

Shown shown_cell(const TermCell& cell) {
  Shown s;
  s.glyph = utf8_of(cell.character);
  s.fg = rgb_of(cell.fg, true);
  s.bg = rgb_of(cell.bg, false);
  if (cell.reverse) std::swap(s.fg, s.bg);
  s.bold = cell.bold;
  s.underline = cell.underline;
  return s;
}

std::string hex(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

std::string xml_escaped(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string svg_of(const PtyProgram& p) {
  std::ostringstream svg;
  const int width = columns * cell_width, height = rows * cell_height;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
      << "<!-- Made by script/screenshot from a run of ziruda; do not edit. -->\n"
      << "<g shape-rendering=\"crispEdges\">\n";
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns;) {
      const Rgb bg = shown_cell(p.cell(r, c)).bg;
      int end = c;
      while (end + 1 <= columns && shown_cell(p.cell(r, end + 1)).bg == bg) ++end;
      svg << "<rect x=\"" << (c - 1) * cell_width << "\" y=\"" << (r - 1) * cell_height
          << "\" width=\"" << (end - c + 1) * cell_width << "\" height=\"" << cell_height
          << "\" fill=\"" << hex(bg) << "\"/>\n";
      c = end + 1;
    }
  }
  svg << "</g>\n"
      << "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace\" "
         "font-size=\"15\">\n";
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns;) {
      const Shown first = shown_cell(p.cell(r, c));
      if (first.glyph == " ") {
        ++c;
        continue;
      }
      // A run of non-blank cells of one look, stretched to its cells, so that the columns line
      // up whatever the font's widths; with no blank in it, none is left to collapse.
      std::string text = first.glyph;
      int end = c;
      while (end + 1 <= columns) {
        const Shown next = shown_cell(p.cell(r, end + 1));
        if (next.glyph == " " || !(next.fg == first.fg) || next.bold != first.bold ||
            next.underline != first.underline)
          break;
        ++end;
        text += next.glyph;
      }
      svg << "<text x=\"" << (c - 1) * cell_width << "\" textLength=\""
          << (end - c + 1) * cell_width << "\" lengthAdjust=\"spacingAndGlyphs\" y=\""
          << (r - 1) * cell_height + 12 << "\" fill=\"" << hex(first.fg) << '"'
          << (first.bold ? " font-weight=\"bold\"" : "")
          << (first.underline ? " text-decoration=\"underline\"" : "") << '>' << xml_escaped(text)
          << "</text>\n";
      c = end + 1;
    }
  }
  svg << "</g>\n</svg>\n";
  return svg.str();
}

int run(const std::string& output) {
  TempDir dir;
  dir.write("ZIRUDA.TXT", shipped_document());
  PtyOptions options;
  options.directory = dir.path();
  options.rows = rows;
  options.columns = columns;
  options.environment["COLORTERM"] = "truecolor";
  PtyProgram p(options);
  const bool ready = p.wait_for_raw_mode() &&
                     p.wait_until([&] { return p.row_text(1).find("Line:") != std::string::npos; },
                                  PtyProgram::default_deadline, "the frame") &&
                     p.settle();
  if (!ready || !p.running()) {
    std::cerr << "ziruda-screenshot: the first page did not come\n" << p.dump();
    return 1;
  }
  const std::string svg = svg_of(p);
  p.send("\x1b");
  p.wait_exit();

  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << svg;
  if (!out.flush()) {
    std::cerr << "ziruda-screenshot: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace ziruda::test

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ziruda-screenshot OUTPUT.svg\n";
    return 2;
  }
  return ziruda::test::run(argv[1]);
}
