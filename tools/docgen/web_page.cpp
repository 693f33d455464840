// ziruda-docgen --html: the document as one web page, drawn row by row by the viewer's own page
// drawer in its colour attribute set, each cell in the PC palette.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "docgen.h"
#include "document/line_index.h"
#include "document/line_rule.h"
#include "terminal/terminal_looks.h"
#include "viewer/attribute_sets.h"
#include "viewer/render.h"

namespace ziruda::docgen {

namespace {

// The lines of a document that fit one window of the viewer, as it would read them: whole
// lines (by the line rule) while there is room for their bytes and their line table entries.
// A line longer than the window is taken as far as the window reaches, as the viewer shows it.
constexpr int lines_per_piece = last_line_entry - 2;

std::size_t piece_end(std::string_view document, std::size_t from) {
  LineRule rule;
  std::size_t end = from;
  int lines = 0;
  const std::size_t limit = std::min(document.size(), from + window_size);
  std::size_t i = from;
  for (; i < limit && lines < lines_per_piece; ++i)
    if (rule.take(static_cast<uint8_t>(document[i])) == LineMark::line_end) {
      end = i + 1;
      ++lines;
    }
  if (i == document.size() && !rule.join) return i;  // the last line, without its end
  return end > from ? end : limit;
}

// The rows of the whole document, piece by piece; `line_rows` gets the first row of each line.
std::vector<std::vector<Cell>> document_rows(std::string_view document,
                                             std::vector<std::size_t>& line_rows) {
  PageAttributes attributes;
  attributes.load(colour_attribute_set);
  const auto buffer = std::make_unique<WindowBuffer>();
  const auto line_starts = std::make_unique<LineTable>();
  std::vector<std::vector<Cell>> rows;
  for (std::size_t from = 0; from < document.size();) {
    const std::size_t end = piece_end(document, from);
    const auto count = static_cast<int16_t>(end - from);
    buffer->fill(' ');
    std::memcpy(buffer->data(), document.data() + from, end - from);
    line_starts->at(1) = 0;
    int16_t lines = 0;
    index_lines(count, lines, *line_starts, 2, *buffer);
    // A piece that does not end on a line feed ends in a line of its own.
    const int entries = lines + (line_starts->at(lines + 1) < count ? 1 : 0);
    for (int entry = 1; entry <= entries; ++entry) {
      line_rows.push_back(rows.size());
      for (auto& row : render_wide_rows(*buffer, *line_starts, static_cast<int16_t>(entry),
                                        entry + 1, attributes))
        rows.push_back(std::move(row));
    }
    from = end;
  }
  return rows;
}

std::string hex_colour(int look_colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", look_colour - 256);
  return text;
}

std::string escaped(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '&')
      out += "&amp;";
    else if (ch == '<')
      out += "&lt;";
    else if (ch == '>')
      out += "&gt;";
    else if (ch == '"')
      out += "&quot;";
    else
      out += ch;
  }
  return out;
}

char hex_digit(int v) {
  return "0123456789abcdef"[v & 15];
}

}  // namespace

std::string web_page_of(std::string_view document, std::string_view title) {
  std::vector<std::size_t> line_rows;
  const auto rows = document_rows(document, line_rows);

  std::set<uint8_t> attributes;
  for (const auto& row : rows)
    for (const Cell& cell : row) attributes.insert(cell.attribute);

  std::string page =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title) +
      "</title>\n<style>\n"
      // The desk around the screen: a grey of no attribute, so that the screen's edge shows.
      "body { margin: 0; background: #303030; }\n"
      "pre { margin: 0; padding: 0; font: 16px/20px \"DejaVu Sans Mono\", monospace; "
      "overflow-x: auto; }\n"
      "pre span { display: inline-block; height: 20px; vertical-align: top; }\n";
  for (const uint8_t attribute : attributes) {
    const Look look = look_for(attribute, ColourDepth::truecolor);
    page += std::string(".a") + hex_digit(attribute >> 4) + hex_digit(attribute) +
            " { color: " + hex_colour(look.fg) + "; background: " + hex_colour(look.bg) +
            (look.blink ? "; text-decoration: blink" : "") + "; }\n";
  }
  page += "</style>\n</head>\n<body>\n<pre>";

  // One line of the page for each row; a run of one attribute is one span, and the first row of
  // each line of the document carries the line's number as its id.
  std::size_t next_line = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    page += '\n';
    if (next_line < line_rows.size() && line_rows[next_line] == r) {
      page += "<a id=\"L" + std::to_string(next_line + 1) + "\"></a>";
      ++next_line;
    }
    const auto& row = rows[r];
    for (std::size_t c = 0; c < row.size();) {
      const uint8_t attribute = row[c].attribute;
      std::string text;
      for (; c < row.size() && row[c].attribute == attribute; ++c)
        text += glyph_text(row[c].character, /*utf8=*/true);
      page += std::string("<span class=\"a") + hex_digit(attribute >> 4) + hex_digit(attribute) +
              "\">" + escaped(text) + "</span>";
    }
  }
  page += "\n</pre>\n</body>\n</html>\n";
  return page;
}

}  // namespace ziruda::docgen
