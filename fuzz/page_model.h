#pragma once
// Plain, slow models of the window's line table and of the page, written from the rules of the
// viewer, not from its code: the fuzz targets compare the real routines with them.
#include <cstdint>
#include <string>
#include <vector>

namespace ziruda::fuzz {

// What index_lines must leave behind for a window of `bytes` written from entry `first`.
struct IndexModel {
  std::vector<uint16_t> entries;  // entries from `first` on: line starts, then 23 end markers
  std::string bytes;              // the window with its joined line breaks turned into NULs
  int line_total = 0;
};

inline IndexModel model_index(const std::string& window) {
  IndexModel m;
  m.bytes = window;
  bool join = false;
  for (std::size_t p = 1; p <= window.size(); ++p) {
    const auto byte = static_cast<uint8_t>(window[p - 1]);
    if (byte == 11 || byte == 12) {
      join = true;
    } else if (byte == 10) {
      if (join) {
        // The LF of a joined line break, and a CR before it, become NULs; a bare LF leaves the
        // byte before it to the line.
        m.bytes[p - 1] = 0;
        if (p >= 2 && m.bytes[p - 2] == '\r') m.bytes[p - 2] = 0;
        join = false;
      } else {
        m.entries.push_back(static_cast<uint16_t>(p));
        ++m.line_total;
      }
    }
  }
  for (int i = 0; i < 23; ++i) m.entries.push_back(static_cast<uint16_t>(window.size()));
  return m;
}

// The page as the rules draw it, cell by cell, with the rows kept aligned only while VT and FF
// stand at the start of a physical line. `open_case` is set when the page meets a case whose
// drawing the rules leave open or where the viewer deliberately draws better: a VT or FF after
// shown text, more than 79 open attribute codes, a line whose break is not CR LF (the last line
// of a document is shown whole), a NUL that is not half of a joined line break, a joined line
// break after a cut or after scrolled-off text. The real renderer may differ there.
struct PageModel {
  std::vector<uint8_t> page = std::vector<uint8_t>(4000, 0);
  std::vector<bool> written = std::vector<bool>(4000 / 2, false);
  bool cut = false;
  bool open_case = false;
};

inline PageModel model_page(const std::vector<int16_t>& table, const std::vector<uint16_t>& starts,
                            int top, const std::string& buffer, int column_offset) {
  PageModel m;
  int pos = 160;
  int k = top;
  bool double_rule = false;
  std::vector<int> stack;
  auto entry = [&](int i) -> int { return starts[static_cast<std::size_t>(i - 1)]; };
  auto attribute = [&] {
    return static_cast<uint8_t>(table[static_cast<std::size_t>(stack.back())] & 0xFF);
  };
  auto put = [&](uint8_t c, uint8_t a) {
    if (pos < 4000) {
      m.page[static_cast<std::size_t>(pos)] = c;
      m.page[static_cast<std::size_t>(pos + 1)] = a;
      m.written[static_cast<std::size_t>(pos / 2)] = true;
    }
    pos += 2;
  };
  while (pos < 3840) {
    stack.assign(1, 32);
    int p = entry(k);
    const int next = entry(k + 1);
    const int end = next - 2;
    const bool lf = next > p && buffer[std::size_t(next - 1)] == '\n';
    if (next > p && !(lf && (next - p == 1 || buffer[std::size_t(next - 2)] == '\r')))
      m.open_case = true;
    bool skipping = column_offset > 0;
    int skip = column_offset;
    int room = 80;
    bool shown_text = false;  // a cell of text was written on this physical line
    bool met_text = false;    // a printable byte was written or scrolled off on it
    for (;;) {
      if (p >= end) {
        if (skipping) room = 80;
        for (; room > 0; --room) put(' ', static_cast<uint8_t>(table[33] & 0xFF));
        ++k;
        break;
      }
      if (!skipping && room == 0) {
        for (int q = p; q < end; ++q)
          if (buffer[std::size_t(q)] == 0) m.open_case = true;
        m.cut = true;
        ++k;
        break;
      }
      const auto c = static_cast<uint8_t>(buffer[static_cast<std::size_t>(p)]);
      ++p;
      if (c >= 32) {
        met_text = true;
        if (skipping) {
          if (--skip == 0) {
            skipping = false;
            room = 80;
          }
        } else {
          put(c, attribute());
          --room;
          shown_text = true;
        }
      } else if (c == 11) {
        if (shown_text) m.open_case = true;
        skipping = true;
        skip = 32767;
      } else if (c != 0) {
        if (c == 12) {
          if (shown_text) m.open_case = true;
          skipping = false;
          room = 80;
          if (static_cast<uint8_t>(buffer[static_cast<std::size_t>(p)]) == 15) double_rule = true;
        }
        if (table[c] == 0) continue;  // not an attribute code: dropped
        if (c == stack.back() && stack.size() > 1) {
          stack.pop_back();
        } else {
          if (stack.size() >= 80) m.open_case = true;
          stack.push_back(c);
        }
      } else {  // NUL: a joined line break, two bytes
        if (p >= end || buffer[std::size_t(p)] != 0) m.open_case = true;
        if (skipping && met_text) m.open_case = true;
        ++p;
        if (!skipping) {
          const uint8_t rule = double_rule ? '=' : '-';
          double_rule = false;
          for (; room > 0; --room) put(rule, attribute());
        }
        if (pos >= 3840) break;
        stack.assign(1, 32);
        skipping = column_offset > 0;
        skip = column_offset;
        room = 80;
        shown_text = false;
        met_text = false;
      }
    }
    if (pos % 160 != 0) m.open_case = true;  // the rows left their boundaries
  }
  return m;
}

}  // namespace ziruda::fuzz
