// The real program in a pseudo-terminal, ending badly: the framed messages of a missing or
// altered document and their statuses, and the error report of a real error (the document cut
// short while it is shown), which stays on the main screen after the program has ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

const TermColour black = TermColour::of_index(0);
const TermColour light_grey = TermColour::of_index(7);
const TermColour magenta = TermColour::of_index(5);  // the same index for the PC and ANSI

bool screen_cleared(const PtyProgram& p) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      const TermCell cell = p.cell(r, c);
      if (cell.character != U' ' || cell.fg != light_grey || cell.bg != black) return false;
    }
  return true;
}

// On the main screen, as the user who keeps it there has it: what the end leaves stays.
PtyOptions in(const TempDir& dir) {
  PtyOptions o;
  o.directory = dir.path();
  o.environment["ZIRUDA_NO_ALTSCREEN"] = "1";
  return o;
}

TEST(FatalEnd, MissingOrAlteredDocumentShowsItsMessageThenEndsAfterAKey) {
  struct Case {
    const char* what;
    const char* document;  // nullptr: none at all
    const char* message;
    int first_column;
    int status;
  } cases[] = {
      {"missing", nullptr, "The file ZIRUDA.TXT is not in the current DOS Directory.", 13, 99},
      {"one byte", "x", "The file ZIRUDA.TXT has been tampered with!", 19, 97},
      {"empty", "", "The file ZIRUDA.TXT has been tampered with!", 19, 97},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.document != nullptr) dir.write("ZIRUDA.TXT", c.document);
    PtyProgram p(in(dir));
    const std::string message = c.message;
    const int last_column = c.first_column + int(message.size()) - 1;
    p.wait_until([&] { return p.row_text(11, c.first_column, last_column) == message; },
                 PtyProgram::default_deadline, "the message");
    p.wait_until([&] { return p.row_text(20, 23, 58) == "To exit this program, press any key."; },
                 PtyProgram::default_deadline, "the key line");
    p.settle();
    EXPECT_EQ(p.cell(11, c.first_column).bg, magenta);
    EXPECT_EQ(p.cell(11, last_column).bg, magenta);
    EXPECT_EQ(p.cell(10, 6).character, U'\u2554') << "the message's frame\n" << p.dump();
    EXPECT_EQ(p.cell(12, 75).character, U'\u255d') << p.dump();
    EXPECT_FALSE(p.cursor_visible());
    EXPECT_TRUE(p.running()) << "it waits for the key";

    p.press("q");
    EXPECT_EQ(describe(p.wait_exit()), "exit status " + std::to_string(c.status));
    EXPECT_TRUE(screen_cleared(p)) << p.dump();
    EXPECT_EQ(p.cursor_row(), 1);
    EXPECT_EQ(p.cursor_column(), 1);
    EXPECT_TRUE(p.cursor_visible());
    EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  }
}

TEST(FatalEnd, ADocumentCutShortWhileShownGivesTheErrorReportWhichStaysAfterTheEnd) {
  struct Case {
    const char* what;
    const char* key;  // a key that makes the viewer read past the new end
  } cases[] = {
      {"End counts the lines to the end", "\x1b[F"},
      {"PgDn across the first window's end", "\x1b[6~"},
  };
  const std::string document = shipped_document();
  ASSERT_GT(document.size(), 40000u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = dir.write("ZIRUDA.TXT", document);
    PtyProgram p(in(dir));
    p.wait_for_raw_mode();
    p.wait_until([&] { return p.row_text(1, 67, 71) == "Line:"; }, PtyProgram::default_deadline,
                 "the frame");
    p.settle();
    // The document loses all but its first window.
    ASSERT_EQ(truncate(file.c_str(), 32767), 0);
    const bool page_down = c.key[2] == '6';
    // PgDn reads the next window once the page nears the first window's end.
    for (int n = 0; page_down && n < 200 && p.row_text(2).find("Error type") == std::string::npos;
         ++n) {
      p.press(c.key);
    }
    if (!page_down) p.press(c.key);
    p.wait_until([&] { return p.row_text(23).find("(Press any key to exit.)") == 28; },
                 PtyProgram::default_deadline, "the report");
    p.settle();

    const std::string row2 = p.row_text(2);
    const std::string head = " Error type number= 62 at Counter ";
    const std::size_t at = row2.find(head);
    ASSERT_NE(at, std::string::npos) << p.dump();
    const std::size_t end = row2.find(' ', at + head.size());
    ASSERT_NE(end, std::string::npos) << p.dump();
    const std::string counter = row2.substr(at + head.size(), end - at - head.size());
    const std::size_t length = end + 1 - at;
    EXPECT_EQ(at, (80 - length) / 2) << "centred, the odd blank on the right\n" << p.dump();
    EXPECT_EQ(std::stoll(counter) / 65536, 201) << "raised by the file routines: " << counter;
    EXPECT_TRUE(p.running()) << "it waits for the key";

    p.press("x");
    EXPECT_EQ(describe(p.wait_exit()), "exit status 70");
    EXPECT_EQ(p.row_text(2), row2) << "the report stays\n" << p.dump();
    EXPECT_EQ(p.row_text(23).substr(28, 24), "(Press any key to exit.)") << p.dump();
    EXPECT_EQ(p.cursor_row(), 24);
    EXPECT_EQ(p.cursor_column(), 1);
    EXPECT_TRUE(p.cursor_visible());
    EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  }
}

}  // namespace
}  // namespace ziruda::test
