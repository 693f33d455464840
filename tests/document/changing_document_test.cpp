// The document changing under the viewer: truncated, extended, replaced or removed while a page
// is shown. The viewer reads the file it opened at start-up; a read that no longer finds the
// bytes it expects must end in a raised read error (62, 57 or 71), never in a page drawn from
// bytes an earlier window left in the buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "e2e/reliability_model.h"
#include "support/temp_dir.h"
#include "viewer/keys.h"

namespace ziruda {
namespace {

using reliability::DocumentModel;

constexpr int line_length = 28;  // "Line 00001 of the document\r\n"
constexpr int document_lines = 5000;

std::string fixed_lines(const char* word, int n) {
  std::string doc;
  char line[64];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(line, sizeof line, "%s %05d of the document\r\n", word, i);
    doc += line;
  }
  return doc;
}

// The highest N of the rows "<word> N ..." on the page, 0 when there is none.
int highest_line_shown(const Screen& screen, const std::string& word = "Line ") {
  int highest = 0;
  for (int row = 2; row <= 24; ++row) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += char(screen.cell(row, c).character);
    if (text.rfind(word, 0) == 0)
      highest = std::max(highest, std::atoi(text.c_str() + word.size()));
  }
  return highest;
}

// Down through the whole document, End, back up, Home, End.
std::vector<Key> page_through() {
  std::vector<Key> keys(230, key_of(Command::page_down));
  keys.push_back(key_of(Command::end));
  keys.insert(keys.end(), 230, key_of(Command::page_up));
  keys.push_back(key_of(Command::home));
  keys.push_back(key_of(Command::end));
  keys.push_back(esc_key);
  return keys;
}

bool is_read_error(int number) {
  return number == error_no::file_shortened || number == error_no::io_failure ||
         number == error_no::drive_not_ready;
}

struct Shortening {
  const char* name;
  int64_t new_size;
};

void PrintTo(const Shortening& c, std::ostream* os) {
  *os << c.name;
}

class ShortenedDocument : public ::testing::TestWithParam<Shortening> {};

TEST_P(ShortenedDocument, ReadErrorInsteadOfStaleBytes) {
  test::TempDir dir;
  const std::string doc = fixed_lines("Line", document_lines);
  const std::string path = dir.write("ZIRUDA.TXT", doc);
  dir.enter();
  const int64_t new_size = GetParam().new_size;
  const int lines_left = int(new_size / line_length);
  int64_t reads_before = -1;
  std::string stale;
  const reliability::RunResult r = reliability::run_checked(
      DocumentModel(doc), page_through(), [&](long key, const Viewer& s, const Screen& screen) {
        if (key == 1) {
          ASSERT_EQ(truncate(path.c_str(), new_size), 0);
          reads_before = s.window.document_reads();
        }
        // Once the file has been read again, no line beyond its new end may show.
        if (key > 1 && s.window.document_reads() > reads_before &&
            highest_line_shown(screen) > lines_left && stale.empty())
          stale = "line " + std::to_string(highest_line_shown(screen)) + " shown after key " +
                  std::to_string(key);
      });
  EXPECT_EQ(stale, "");
  ASSERT_TRUE(r.error.has_value())
      << "the shortened document was never noticed: " << reliability::describe(r);
  EXPECT_TRUE(is_read_error(r.error->error_number)) << reliability::describe(r);
}

INSTANTIATE_TEST_SUITE_P(Reliability, ShortenedDocument,
                         ::testing::Values(Shortening{"to_a_third", 40000},
                                           Shortening{"to_one_window", 32767},
                                           Shortening{"to_nothing", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Changes that leave the opened file's first document_size bytes as they were: the viewer goes
// on showing the document it opened, consistently, to the end.
struct Change {
  const char* name;
  void (*apply)(const std::string& path);
};

const Change unchanged_for_the_viewer[] = {
    {"extended",
     [](const std::string& path) {
       std::ofstream(path, std::ios::binary | std::ios::app) << fixed_lines("Extra", 3000);
     }},
    {"replaced_by_rename",
     [](const std::string& path) {
       const std::string other = path + ".new";
       std::ofstream(other, std::ios::binary) << fixed_lines("Other", 100);
       std::filesystem::rename(other, path);
     }},
    {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
};

void PrintTo(const Change& c, std::ostream* os) {
  *os << c.name;
}

class ChangedDocument : public ::testing::TestWithParam<Change> {};

TEST_P(ChangedDocument, ViewerKeepsShowingTheDocumentItOpened) {
  test::TempDir dir;
  const std::string doc = fixed_lines("Line", document_lines);
  const std::string path = dir.write("ZIRUDA.TXT", doc);
  dir.enter();
  const reliability::RunResult r = reliability::run_checked(
      DocumentModel(doc), page_through(), [&](long key, const Viewer&, const Screen& screen) {
        if (key == 1) GetParam().apply(path);
        EXPECT_EQ(highest_line_shown(screen, "Extra "), 0) << "after key " << key;
        EXPECT_EQ(highest_line_shown(screen, "Other "), 0) << "after key " << key;
      });
  EXPECT_TRUE(r.problem.empty() && !r.error) << reliability::describe(r);
  EXPECT_TRUE(r.ended) << reliability::describe(r);
}

INSTANTIATE_TEST_SUITE_P(Reliability, ChangedDocument,
                         ::testing::ValuesIn(unchanged_for_the_viewer),
                         [](const auto& info) { return std::string(info.param.name); });

// Rewritten in place with other bytes of the same layout: each window shows what the file held
// when the window was read; the line structure, and so every check, stays as it was.
TEST(ChangedDocumentInPlace, RewrittenWithTheSameLayout) {
  test::TempDir dir;
  const std::string doc = fixed_lines("Line", document_lines);
  const std::string path = dir.write("ZIRUDA.TXT", doc);
  dir.enter();
  const reliability::RunResult r = reliability::run_checked(
      DocumentModel(doc), page_through(), [&](long key, const Viewer&, const Screen&) {
        if (key == 3) {
          std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
          f << fixed_lines("Text", document_lines);
        }
      });
  EXPECT_TRUE(r.problem.empty() && !r.error) << reliability::describe(r);
  EXPECT_TRUE(r.ended) << reliability::describe(r);
}

}  // namespace
}  // namespace ziruda
