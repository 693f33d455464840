// Whole screens of the program as a user sees them, every cell, against golden/program_*.screen:
// the program's own flow on the scripted device, from the start (or the first read of the
// document) to the wait for the next key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/startup.h"
#include "support/document_fixture.h"
#include "support/screen_text.h"
#include "support/scripted_device.h"
#include "support/temp_dir.h"
#include "viewer/frame.h"
#include "viewer/keys.h"
#include "viewer/viewer.h"

namespace ziruda {
namespace {

using test::row_glyphs;

const Key end_key = key_of(Command::end);

// How a run of the program came out: the screen it showed last, and its status (none while it
// still waits for a key).
struct ProgramRun {
  Screen shown;
  std::optional<ExitStatus> status;
};

// run_program in a folder holding `document` as ZIRUDA.TXT (of the size the program accepts),
// on a display in `mode` (3 or 7), with `keys` typed one at each wait.
ProgramRun run_whole_program(const std::string& document, int mode, const std::vector<Key>& keys) {
  test::TempDir dir;
  dir.write("ZIRUDA.TXT", document);
  dir.enter();
  ScriptedDevice device(DisplayReport{.colour = mode != 7, .cause = {}});
  device.queue_keys(keys);
  ProgramRun run;
  try {
    run.status = run_program(device);
  } catch (const ScriptExhausted&) {
  }
  run.shown = device.shown();
  return run;
}

// A document of exactly the accepted size: a first page with markup of every kind the page
// knows, then plain lines.
std::string first_page_document() {
  std::string doc =
      "\x1c            The sample document            \x1c\r\n"
      "\f\x0f\r\n"
      "\r\n"
      "Keys: \x19PgDn\x19 and \x19PgUp\x19 for pages, \x03Home\x03 and \x03"
      "End\x03 for the ends.\r\n"
      "\vA comment line that the page never shows.\r\n"
      "Colours nest: \x01yellow \x02light red\x02 yellow again\x01 plain.\r\n"
      "Shown part of a line\vand its hidden rest.\r\n"
      "\f Chapter one \r\n"
      "Code page 437: \xc9\xcd\xcd\xbb \xb0\xb1\xb2\xdb \x9b\x9c\x9d \xe0\xe1\xe2 \xfb\xfd.\r\n";
  std::string wide = "A line wider than the screen:";
  while (wide.size() < 100) wide += " more";
  doc += wide + "\r\n";
  for (int n = 11; doc.size() < ZIRUDA_EXPECTED_DOCUMENT_SIZE; ++n)
    doc += "Line " + std::to_string(n) + " of the sample, plain text.\r\n";
  doc.resize(ZIRUDA_EXPECTED_DOCUMENT_SIZE, ' ');
  return doc;
}

TEST(ProgramGolden, FirstPageOfTheRealStartInColourAndMonochrome) {
  for (const int mode : {3, 7}) {
    const ProgramRun run = run_whole_program(first_page_document(), mode, {});
    ASSERT_EQ(run.status, std::nullopt) << "mode " << mode << ": the program waits for a key";
    test::expect_golden_screen(
        run.shown, "viewer/golden/program_first_page_mode" + std::to_string(mode) + ".screen");
    // What a reader checks first, apart from the golden files.
    EXPECT_EQ(row_glyphs(run.shown, 1, 2, 12), " ZIRUDA.TXT") << mode;
    EXPECT_EQ(row_glyphs(run.shown, 1, 67, 78), "Line:      1") << mode;
    EXPECT_EQ(row_glyphs(run.shown, 1, 80, 80), "\u2192") << mode << ": a cut line on the page";
    EXPECT_EQ(row_glyphs(run.shown, 25, 80, 80), "\u2193") << mode;
    EXPECT_EQ(run.shown.cursor_row, 26) << "the cursor is parked below the screen";
  }
}

TEST(ProgramGolden, EscLeavesAnEmptyScreen) {
  const ProgramRun run = run_whole_program(test::shipped_document(), 3, {esc_key});
  EXPECT_EQ(run.status, ExitStatus::ok);
  test::expect_golden_screen(run.shown, "viewer/golden/program_after_esc.screen");
  for (int row = 1; row <= screen_rows; ++row)
    for (int column = 1; column <= screen_columns; ++column)
      ASSERT_EQ(run.shown.cell(row, column), (Cell{' ', 0x07})) << row << "," << column;
  EXPECT_EQ(run.shown.cursor_row, 1);
  EXPECT_EQ(run.shown.cursor_column, 1);
}

// About 120 KB of lines of many lengths, with colours, hidden lines, rules and lines wider than
// the screen spread through it; its last page holds all but the rules (a rule takes a row of its
// own, and would push the last line off the last page).
constexpr int many_lines = 2400;
std::string many_windows_document() {
  std::string doc;
  const int lines = many_lines;
  for (int n = 1; n <= lines; ++n) {
    std::string line = "Line " + std::to_string(n) + ":";
    const int words = (n * 7) % 13;
    for (int w = 0; w < words; ++w) line += " word" + std::to_string((n + w) % 10);
    switch (n % 17) {
      case 3:
        line = "\x01" + line + "\x01 after the colour";
        break;
      case 5:
        line = "\v" + line + " (hidden)";
        break;
      case 8:
        while (line.size() < 120) line += " wide";
        break;
      case 11:
        line +=
            " \x03green\x03 and \x1c"
            "blue\x1c";
        break;
      case 14:
        if (n < lines - 40) line = "\f Rule at " + std::to_string(n) + " ";
        break;
      case 16:
        line.clear();
        break;
    }
    doc += line + "\r\n";
  }
  return doc;
}

TEST(ProgramGolden, EndInADocumentOfManyWindows) {
  const std::string doc = many_windows_document();
  ASSERT_GT(doc.size(), 3u * window_size);
  // The frame shows the name as started.
  test::DocumentViewer v(doc, std::string_view("ZIRUDA.TXT", 11));
  Viewer& s = v.viewer();
  v.console.set_colours(7, 0);
  v.console.clear_screen();
  s.draw_frame();
  v.device.queue_key(end_key);
  try {
    s.run(step::ReadWindow{});
  } catch (const ScriptExhausted&) {
  }
  const Screen& shown = v.device.shown();
  test::expect_golden_screen(shown, "viewer/golden/program_end_of_many_windows.screen");

  const test::DocumentTruth truth(doc);
  const std::string top = std::to_string(truth.total_lines() - 22);
  EXPECT_EQ(row_glyphs(shown, 1, 73, 78), std::string(6 - top.size(), ' ') + top);
  // The document's own label: a hidden line or a rule shares its number with the next line.
  const std::string last = "Line " + std::to_string(many_lines) + ":";
  EXPECT_EQ(row_glyphs(shown, 24, 1, int(last.size())), last);
  EXPECT_EQ(shown.cell(25, 80), (Cell{' ', 0x00})) << "no more lines: the down marker is blank";
  EXPECT_EQ(shown.cell(25, 1), (Cell{24, 0x5F})) << "the up marker";
}

}  // namespace
}  // namespace ziruda
