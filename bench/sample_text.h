#pragma once
// Windows of text as the viewer's documents have them, for the benchmarks: CR LF lines of words,
// attribute codes around some words, FF rules and hidden VT lines now and then.
#include <random>
#include <string>

#include "document/line_index.h"
#include "viewer/attribute_sets.h"

namespace ziruda::bench {

// Lines whose lengths are drawn from [shortest, longest]; with `markup`, some words are set off
// by attribute codes 1 and 2, and every 40th line is a rule (FF, or FF SI) of its own.
inline WindowBuffer make_window(int shortest, int longest, bool markup) {
  static const char* const words[] = {"the", "viewer", "pages",    "and",  "scrolls", "through",
                                      "a",   "long",   "document", "with", "cursor",  "keys",
                                      "to",  "of",     "window",   "line", "is",      "in"};
  WindowBuffer w{};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(shortest, longest);
  std::uniform_int_distribution<int> pick(0, std::size(words) - 1);
  std::size_t at = 0;
  auto put = [&](char c) {
    if (at < w.size()) w[at++] = static_cast<uint8_t>(c);
  };
  for (int line = 1; at < w.size(); ++line) {
    std::string text;
    if (markup && line % 40 == 0) {
      text = line % 80 == 0 ? "\x0c\x0f" : "\x0c";
    } else {
      if (line % 97 == 0) text += '\x0c';  // a rule that carries text
      if (line % 89 == 0) text += '\x0b';  // a hidden line
      const std::size_t n = static_cast<std::size_t>(length(random));
      int word = 0;
      while (text.size() < n) {
        const std::string next = words[pick(random)];
        const bool marked = markup && ++word % 7 == 0;
        const char code = line % 3 == 0 ? '\x02' : '\x01';
        text += marked ? code + next + code + ' ' : next + ' ';
      }
      text.resize(n);
    }
    for (char c : text) put(c);
    put('\r');
    put('\n');
  }
  return w;
}

// A sample window with its line table as the viewer builds it (entry 1 at the window's start).
struct IndexedWindow {
  WindowBuffer window;
  LineTable line_starts;
  int16_t lines = 0;
};
inline IndexedWindow indexed_window(int shortest, int longest) {
  IndexedWindow w{make_window(shortest, longest, true), {}, 0};
  index_lines(window_size, w.lines, w.line_starts, 2, w.window);
  w.line_starts.at(1) = 0;
  return w;
}

// The colour attribute set as the page drawing takes it, plain text at the stack's bottom.
inline PageAttributes colour_looks() {
  PageAttributes looks;
  looks.load(colour_attribute_set);
  return looks;
}

}  // namespace ziruda::bench
