// Hostile documents on the scripted device, started without the size check: each is navigated
// with every key, and after every drawing the window, the line number, the markers, the bars and
// the plain rows are checked against a plain model of the document (reliability_model.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/reliability_model.h"
#include "support/temp_dir.h"
#include "viewer/keys.h"

namespace ziruda {
namespace {

using reliability::DocumentModel;

// Every key, each pressed often enough to cross window steps, then again after End and Home.
std::vector<Key> every_key() {
  const Key home = key_of(Command::home), end = key_of(Command::end),
            pgup = key_of(Command::page_up), pgdn = key_of(Command::page_down),
            up = key_of(Command::line_up), down = key_of(Command::line_down),
            left = key_of(Command::column_left), right = key_of(Command::column_right),
            cleft = key_of(Command::ten_left), cright = key_of(Command::ten_right);
  std::vector<Key> keys;
  auto press = [&](Key k, int times) { keys.insert(keys.end(), times, k); };
  press(pgdn, 30);
  press(down, 5);
  press(right, 3);
  press(cright, 2);
  press(left, 1);
  press(cleft, 3);
  press(end, 2);
  press(pgdn, 3);
  press(down, 3);
  press(pgup, 30);
  press(up, 5);
  press(home, 2);
  press(up, 2);
  press(pgup, 1);
  press(end, 1);
  press(home, 1);
  keys.push_back(character_key('G'));
  keys.push_back(extended_key(59));  // F1
  keys.push_back(esc_key);
  return keys;
}

struct Hostile {
  const char* name;
  std::string (*make)();
};

std::string numbered_lines(int n) {
  std::string doc;
  for (int i = 1; i <= n; ++i) doc += "Line " + std::to_string(i) + " of the document\r\n";
  return doc;
}

const Hostile hostile_documents[] = {
    {"only_line_feeds", [] { return std::string(100000, '\n'); }},
    {"line_feeds_filling_one_window", [] { return std::string(32767, '\n'); }},
    {"one_line_longer_than_the_window",
     [] { return std::string(70000, 'x') + "\r\n" + numbered_lines(40); }},
    {"one_line_without_end", [] { return std::string(100000, 'y'); }},
    {"nul_bytes", [] { return std::string(100000, '\0'); }},
    {"every_byte_value",
     [] {
       std::string doc;
       for (int round = 0; round < 200; ++round) {
         for (int b = 0; b < 256; ++b) doc += char(b);
         doc += "\r\n";
       }
       return doc;
     }},
    {"form_feeds_and_vertical_tabs",
     [] {
       std::string doc;
       for (int i = 0; i < 3000; ++i) doc += i % 3 ? "\x0b hidden\r\ntext\r\n" : "\x0c\r\n";
       return doc;
     }},
    {"attribute_codes_without_end",
     [] {
       std::string doc;
       for (int i = 0; i < 2000; ++i) doc += std::string(100, char(1 + i % 7)) + "x\r\n";
       return doc;
     }},
    {"plain_lines_over_four_windows", [] { return numbered_lines(5000); }},
};

void PrintTo(const Hostile& h, std::ostream* os) {
  *os << h.name;
}

class HostileDocument : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileDocument, EveryKeyKeepsTheViewerConsistent) {
  test::TempDir dir;
  dir.write("ZIRUDA.TXT", GetParam().make());
  dir.enter();
  const DocumentModel doc(GetParam().make());
  const reliability::RunResult r = reliability::run_checked(doc, every_key());
  EXPECT_TRUE(r.problem.empty() && !r.error) << reliability::describe(r);
  EXPECT_TRUE(r.ended) << "Esc did not end the viewer: " << reliability::describe(r);
}

INSTANTIATE_TEST_SUITE_P(Reliability, HostileDocument, ::testing::ValuesIn(hostile_documents),
                         [](const auto& info) { return std::string(info.param.name); });

// The largest document there can be, 2^31 - 1 bytes (a sparse file of NUL bytes): the window
// arithmetic stays in range at the very end, and the End command counts it.
TEST(HostileDocumentSize, LargestDocumentWithEveryKey) {
  test::TempDir dir;
  const std::string path = dir.write("ZIRUDA.TXT", "");
  ASSERT_EQ(truncate(path.c_str(), 2147483647), 0);
  dir.enter();
  const DocumentModel doc = DocumentModel::zeros(2147483647);
  const Key end = key_of(Command::end), pgdn = key_of(Command::page_down),
            pgup = key_of(Command::page_up), down = key_of(Command::line_down),
            up = key_of(Command::line_up), home = key_of(Command::home);
  const std::vector<Key> keys = {pgdn,
                                 pgdn,
                                 down,
                                 end,
                                 pgdn,
                                 down,
                                 up,
                                 pgup,
                                 pgup,
                                 end,
                                 home,
                                 up,
                                 pgup,
                                 key_of(Command::column_right),
                                 key_of(Command::ten_left),
                                 esc_key};
  const reliability::RunResult r = reliability::run_checked(doc, keys);
  EXPECT_TRUE(r.problem.empty() && !r.error) << reliability::describe(r);
  EXPECT_TRUE(r.ended) << reliability::describe(r);
}

}  // namespace
}  // namespace ziruda
