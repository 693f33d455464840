// render_page against the plain cell-by-cell drawing of render_reference: for many windows of
// text and byte soup, every top line and sideways scroll, the two pages must be the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "render_reference.h"
#include "support/position_edit.h"
#include "viewer/attribute_sets.h"
#include "viewer/render.h"

namespace ziruda {
namespace {

// The outcome of one drawing: the whole page, the stack pointer, or the error it raised.
struct Drawing {
  Screen screen;
  int16_t stack_pointer = 0;
  int error = 0;
};

template <typename Draw>
Drawing draw(const Screen& before, Draw&& how) {
  Drawing d;
  d.screen = before;
  try {
    d.stack_pointer = how(d.screen);
  } catch (const RaisedError& e) {
    d.error = e.error_number;
  }
  return d;
}

// The first cell where the pages differ, for a readable failure; "" when they are the same.
std::string first_difference(const Screen& fast, const Screen& plain) {
  for (int i = 0; i < page_bytes; ++i) {
    if (fast.bytes[std::size_t(i)] == plain.bytes[std::size_t(i)]) continue;
    const int cell = i / 2;
    return "row " + std::to_string(cell / 80 + 1) + " column " + std::to_string(cell % 80 + 1) +
           (i % 2 == 0 ? " character " : " attribute ") +
           std::to_string(fast.bytes[std::size_t(i)]) + " instead of " +
           std::to_string(plain.bytes[std::size_t(i)]);
  }
  return "";
}

// The page from `line_starts`: the window's own table, or one that no indexing would give.
void expect_same_page(test::ViewerFixture& v, const LineTable& line_starts, const Screen& before,
                      const std::string& what) {
  const Viewer& s = v.s;
  SCOPED_TRACE(what + " top " + std::to_string(s.position().top_index) + " offset " +
               std::to_string(s.position().column_offset));
  PageAttributes fast_attributes = v.attributes;
  Table<int16_t, 0, 80> plain_stack = v.attributes.attribute_stack;
  const Drawing fast = draw(before, [&](Screen& screen) {
    render_page(s.window.window_buffer(), line_starts, s.position().top_index,
                s.position().column_offset, fast_attributes, screen);
    return fast_attributes.attribute_stack.at(0);
  });
  const Drawing plain = draw(before, [&](Screen& screen) {
    test::render_reference(plain_stack, v.attributes.attribute_table, line_starts,
                           s.position().top_index, s.window.window_buffer(),
                           s.position().column_offset, screen);
    return plain_stack.at(0);
  });
  ASSERT_EQ(fast.error, plain.error);
  if (fast.error != 0) return;  // what is on the page when an error breaks off is not fixed
  ASSERT_EQ(first_difference(fast.screen, plain.screen), "");
  ASSERT_EQ(fast.stack_pointer, plain.stack_pointer);
  ASSERT_EQ(fast_attributes.attribute_stack.at(1), 32);
}

// Bytes that make documents: printable runs of every length around the 16-byte steps, every
// control code, line breaks of all kinds and the markup pairs.
std::string random_document(std::mt19937& random, std::size_t size) {
  std::string doc;
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int printable_share = 1 + pick(10);  // how wordy this document is, 1 to 10 of 12
  while (doc.size() < size) {
    const int kind = pick(12);
    if (kind < printable_share) {
      const int length = pick(4) == 0 ? pick(200) : pick(40);
      for (int i = 0; i < length; ++i)
        doc += static_cast<char>(pick(8) == 0 ? 32 + pick(224) : 'a' + pick(26));
    } else {
      switch (pick(10)) {
        case 0:
          doc += "\r\n";
          break;
        case 1:
          doc += '\n';
          break;
        case 2:
          doc += std::string("\0\0", 2);
          break;
        case 3:
          doc += "\f\x0f";
          break;
        case 4:
          doc += pick(2) ? '\v' : '\f';
          break;
        case 5:
          doc += static_cast<char>(1 + pick(3));
          break;
        default:
          doc += static_cast<char>(pick(32));
          break;
      }
    }
  }
  doc.resize(size);
  return doc;
}

// Documents that reach the corners: lines of 79, 80 and 81 cells with codes at every place,
// more open codes than the stack holds, rules, hidden lines, lines longer than any row.
std::vector<std::string> made_documents() {
  std::vector<std::string> docs;
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  auto run = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += letters[std::size_t(i) % letters.size()];
    return s;
  };
  for (int length : {0, 1, 15, 16, 17, 31, 32, 33, 79, 80, 81, 95, 96, 97, 160, 300}) {
    std::string doc;
    for (int code = 0; code < 32; ++code)
      for (int at : {0, 1, 15, 16, 40, 79, 80}) {
        if (at > length || code == '\n') continue;
        doc += run(at) + static_cast<char>(code) + run(length - at) + "\r\n";
      }
    docs.push_back(doc.substr(0, window_size));
  }
  std::string deep;
  for (int i = 0; i < 120; ++i) deep += static_cast<char>(i % 3 + 1);
  docs.push_back(deep + run(90) + "\x01\x02\x03" + run(10) + "\r\n" + deep + "\r\n");
  docs.push_back("\f\r\n\f\x0f\r\n\f" + run(100) + "\r\n\v" + run(50) + "\r\nabc\vdef\r\n" +
                 "ab\fcd\r\n" + run(85) + "\f" + run(85) + "\r\n\f\x0f" + run(20) + "\r\n");
  docs.push_back(std::string(window_size, 'w'));
  docs.push_back(run(200) + "\r\n" + std::string(window_size - 202 - 5, 'x') + "\r\nend");
  return docs;
}

void fill_screen(Screen& screen, std::mt19937& random) {
  for (uint8_t& b : screen.bytes) b = static_cast<uint8_t>(random());
}

TEST(RenderDifferential, MadeDocumentsAtEveryScroll) {
  std::mt19937 random(1);
  for (const std::string& doc : made_documents()) {
    for (int mode : {3, 7}) {
      test::ViewerFixture v(mode);
      v.load_document(doc);
      Screen before;
      fill_screen(before, random);
      const int entries = v.s.window.complete_lines() + 1;
      for (int top = 1; top <= entries; top += 1 + entries / 40) {
        test::edit_position(v.s)->top_index = static_cast<int16_t>(top);
        for (int offset = -1; offset <= 100; ++offset) {
          test::edit_position(v.s)->column_offset = static_cast<int16_t>(offset);
          expect_same_page(v, v.window.line_starts(), before, "made document " + doc.substr(0, 20));
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(RenderDifferential, RandomDocumentsTablesAndLineStarts) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 600; ++round) {
    test::ViewerFixture v(round % 2 == 0 ? 3 : 7);
    const std::size_t size =
        round % 10 == 0 ? std::size_t(window_size) : 1 + random() % (round % 3 == 0 ? 30000 : 3000);
    v.load_document(random_document(random, size));
    Viewer& s = v.s;
    if (round % 4 == 1)  // any attribute words, some of them 0, some with a high byte
      for (int i = 0; i <= 33; ++i)
        v.attributes.attribute_table.at(i) = static_cast<int16_t>(random() % 3 == 0 ? 0 : random());
    LineTable line_starts = s.window.line_starts();
    if (round % 9 == 2)  // line starts that no indexing would give
      for (int i = 1; i <= 60; ++i)
        line_starts.at(i) = static_cast<uint16_t>(random() % 3 == 0 ? random() : random() % 400);
    Screen before;
    fill_screen(before, random);
    const int entries = s.window.complete_lines() + 1;
    for (int draw = 0; draw < 12; ++draw) {
      test::edit_position(s)->top_index =
          static_cast<int16_t>(draw == 11 ? line_table_size - rows_below_top + int(random() % 4)
                                          : 1 + int(random() % unsigned(entries)));
      const int pick = int(random() % 8);
      test::edit_position(s)->column_offset =
          static_cast<int16_t>(pick == 0   ? 0
                               : pick == 1 ? 32767
                               : pick == 2 ? -int(random() % 5)
                               : pick == 3 ? int(random() % 2000)
                                           : int(random() % 100));
      expect_same_page(v, line_starts, before, "round " + std::to_string(round));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace ziruda
