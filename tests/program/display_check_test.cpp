/*
 * Ties together the steps from a display to its outcome: a terminal report is turned into a video
 * mode number, the number is classified, and the display check either gives back the display's
 * values or ends the program. The refusal tests share one helper that reads the scripted device
 * after the end, so the program must have finished before it is called. One test calls the check
 * directly and catches the end as an exception, while another runs the whole program and gets the
 * same status as a return value. The last test carries an accepted display on into a viewer and
 * looks at its start values.
 */
#include "program/display_check.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/window.h"
#include "program/display_mode.h"
#include "program/startup.h"
#include "support/screen_text.h"
#include "support/scripted_device.h"
#include "support/temp_dir.h"
#include "viewer/attribute_sets.h"
#include "viewer/viewer.h"

namespace ziruda {
namespace {

using test::row_bytes;

// Each number starts as unsupported and is moved only by the lists below, so the gaps stay
// refused: 11, 12 and everything from 17 to 255.
TEST(ModeTable, EveryModeNumberHasItsOutcome) {
  for (int mode = 0; mode <= 255; ++mode) {
    ModeKind expected = ModeKind::unsupported;
    if (mode == 0 || mode == 1) expected = ModeKind::forty_columns;
    if (mode == 2 || mode == 3 || mode == 7) expected = ModeKind::accepted;
    if ((mode >= 4 && mode <= 6) || (mode >= 8 && mode <= 10) || (mode >= 13 && mode <= 16))
      expected = ModeKind::graphics;
    EXPECT_EQ(classify_mode(mode).kind, expected) << "mode " << mode;
  }
  EXPECT_EQ(classify_mode(2).video_segment, 0xB800);
  EXPECT_EQ(classify_mode(3).video_segment, 0xB800);
  EXPECT_EQ(classify_mode(7).video_segment, 0xB000);
  EXPECT_EQ(classify_mode(2).colour_scheme, ColourScheme::plain);
  EXPECT_EQ(classify_mode(3).colour_scheme, ColourScheme::colour);
  EXPECT_EQ(classify_mode(7).colour_scheme, ColourScheme::plain);
  // The lengths count the blank at each end of the message. They decide the starting column: 35
  // characters start in column 23 and 39 in column 21.
  EXPECT_EQ(refusal_message(ModeKind::forty_columns).size(), 36u);
  EXPECT_EQ(refusal_message(ModeKind::graphics).size(), 35u);
  EXPECT_EQ(refusal_message(ModeKind::unsupported).size(), 39u);
}

// One refused mode with the text width the console must have afterwards and the place of its
// message. Rows and columns count from 1.
struct Refusal {
  int mode;
  int columns;
  int row;
  int first_column;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup and names the mode in its messages instead of
// dumping the struct's bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << "mode " << r.mode;
}

// The refusal's screen as the device shows it at the end: only the cells of the message, its end
// blanks included, are light grey on red; the beep finished before the end.
void expect_refusal_screen(const ScriptedDevice& device, int row, int first_column,
                           std::string_view message) {
  // A failed ASSERT leaves only this helper, not the test that called it. It still guards the
  // lines below, such as reading the first tone only after exactly one was counted.
  ASSERT_TRUE(device.finished());
  EXPECT_EQ(device.finished_status(), ExitStatus::refused_display);
  ASSERT_EQ(device.tones().size(), 1u);
  EXPECT_EQ(device.tones()[0].hz, 800);
  EXPECT_DOUBLE_EQ(device.tones()[0].ticks, 4.5);
  EXPECT_DOUBLE_EQ(device.finished_at(), 4.5);  // the end lets the beep finish

  const Screen& screen = device.shown();
  const int length = static_cast<int>(message.size());
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      // For mode 4 the 35 characters from column 23 cover columns 23 to 57. Columns 22 and 58 must
      // already have the plain attribute.
      const bool in_message = r == row && c >= first_column && c < first_column + length;
      const Cell cell = screen.cell(r, c);
      // The high digit of the attribute is the background and the low one the foreground, so a
      // blank inside the message still differs from a blank outside it.
      ASSERT_EQ(cell.attribute, in_message ? 0x47 : 0x07) << "row " << r << " column " << c;
      ASSERT_EQ(cell.character,
                in_message ? static_cast<uint8_t>(message[c - first_column]) : uint8_t{' '})
          << "row " << r << " column " << c;
    }
  EXPECT_EQ(screen.cursor_row, 24);
  EXPECT_EQ(screen.cursor_column, 1);
}

// The fixture holds no state; it exists only to give the test its parameter.
class RefusalScreen : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalScreen, MessageAloneOnItsRowThenTheEnd) {
  const Refusal& r = GetParam();
  ScriptedDevice device;
  Console con(device);
  // Stays empty if the check returns, so the status comparison after the handler fails as well.
  std::optional<ExitStatus> status;
  try {
    // A refused mode must not come back from this call: the device is finished first, and then the
    // status travels out in the exception.
    check_display_mode(con, r.mode);
    ADD_FAILURE() << "the display check returned";
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, ExitStatus::refused_display);
  EXPECT_EQ(con.text_columns(), r.columns) << "the refusal is written in the mode's width";
  expect_refusal_screen(device, r.row, r.first_column, r.message);
}

// The modes include both ends of the graphics ranges 4 to 6, 8 to 10 and 13 to 16 as well as the
// unsupported 11, 12, 17 and 255.
INSTANTIATE_TEST_SUITE_P(
    Modes, RefusalScreen,
    ::testing::Values(Refusal{0, 40, 12, 1, " You are in a 40-column video mode! "},
                      Refusal{1, 40, 12, 1, " You are in a 40-column video mode! "},
                      Refusal{4, 80, 11, 23, " You are in a graphics video mode! "},
                      Refusal{6, 80, 11, 23, " You are in a graphics video mode! "},
                      Refusal{8, 80, 11, 23, " You are in a graphics video mode! "},
                      Refusal{10, 80, 11, 23, " You are in a graphics video mode! "},
                      Refusal{13, 80, 11, 23, " You are in a graphics video mode! "},
                      Refusal{16, 80, 11, 23, " You are in a graphics video mode! "},
                      Refusal{11, 80, 11, 21, " You are in an unsupported video mode! "},
                      Refusal{12, 80, 11, 21, " You are in an unsupported video mode! "},
                      Refusal{17, 80, 11, 21, " You are in an unsupported video mode! "},
                      Refusal{255, 80, 11, 21, " You are in an unsupported video mode! "}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
      // GoogleTest needs these names to be unique and made of letters, digits or underscores. Each
      // mode is listed once, so a name such as mode10 meets both rules.
      return "mode" + std::to_string(info.param.mode);
    });

constexpr DisplayProblem too_small = DisplayProblem::too_small;

// The limits are 25 rows and 80 columns. From 40 to 79 columns the report becomes mode 1, but 39
// columns or 24 rows give 255, which the mode table refuses as unsupported.
TEST(DisplayMode, EachReportStandsForItsMode) {
  struct Case {
    DisplayReport report;
    int mode;
  } cases[] = {
      {{25, 80, true, {}}, 3},
      {{60, 200, true, {}}, 3},
      {{25, 80, false, {}}, 7},
      {{25, 79, true, {too_small, 25, 79}}, 1},
      {{25, 40, false, {too_small, 25, 40}}, 1},  // narrow comes before monochrome
      {{0, 0, false, {DisplayProblem::neither_terminal}}, 255},
      {{0, 0, true, {DisplayProblem::term_unset}}, 255},
      {{24, 80, true, {too_small, 24, 80}}, 255},
      {{25, 39, true, {too_small, 25, 39}}, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(display_mode_of(c.report), c.mode)
        << "problem " << int(c.report.problem()) << ", " << c.report.rows << " x "
        << c.report.columns << (c.report.colour ? " colour" : " monochrome");
}

// The whole program on a display the device reports: a refused one never looks at the document.
TEST(DisplayMode, ARefusedDisplayEndsTheProgramWithItsMessage) {
  struct Case {
    DisplayReport report;
    int row, first_column;
    const char* message;
  } cases[] = {
      {{25, 60, true, {too_small, 25, 60}}, 12, 1, " You are in a 40-column video mode! "},
      {{0, 0, false, {DisplayProblem::output_not_terminal}},
       11,
       21,
       " You are in an unsupported video mode! "},
      {{0, 0, true, {DisplayProblem::term_dumb}},
       11,
       21,
       " You are in an unsupported video mode! "},
      {{24, 80, true, {too_small, 24, 80}}, 11, 21, " You are in an unsupported video mode! "},
  };
  // The directory holds no document, so a run that looked for one before refusing the display
  // would end with another status.
  test::TempDir empty;
  empty.enter();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ScriptedDevice device(c.report);
    EXPECT_EQ(run_program(device), ExitStatus::refused_display);
    expect_refusal_screen(device, c.row, c.first_column, c.message);
  }
}

// Scheme and attribute set are chosen separately: modes 2 and 7 are both plain but use different
// sets, while modes 2 and 3 share a set but not a scheme.
TEST(StartUp, AcceptedModesChooseSegmentSchemeAndAttributeSet) {
  struct Case {
    int mode;
    uint16_t segment;
    ColourScheme scheme;
    const AttributeSet* set;
  } cases[] = {{2, 0xB800, ColourScheme::plain, &colour_attribute_set},
               {3, 0xB800, ColourScheme::colour, &colour_attribute_set},
               {7, 0xB000, ColourScheme::plain, &mono_attribute_set}};
  test::TempDir dir;
  const std::string path = dir.write("ZIRUDA.TXT", test::shipped_document());
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    ScriptedDevice device;
    Console con(device);
    const Display display = check_display_mode(con, c.mode);
    EXPECT_EQ(display.video_mode, c.mode);
    EXPECT_EQ(display.video_segment, c.segment);
    EXPECT_EQ(display.colour_scheme, c.scheme);
    const AttributeSet& set = attribute_set_of(display);
    // Compares addresses, so an equal copy of the set would not pass.
    EXPECT_EQ(&set, c.set);

    // The viewer's start values, as start-up makes it.
    OpenOutcome opened = DocumentFile::open(path);
    // Must hold before the file is dereferenced for the window.
    ASSERT_TRUE(opened.file);
    Window window(*opened.file);
    // The name's last character is a NUL that counts towards its length. It is appended as a char
    // because a literal converted to a string would stop before it.
    const Viewer viewer(con, window, display.colour_scheme, set, std::string("ZIRUDA.TXT") + '\0');
    // Both ends are included, which makes 34 entries; at() throws if the table is shorter.
    for (int i = 0; i <= 33; ++i)
      EXPECT_EQ(viewer.attributes().attribute_table.at(i), set[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(viewer.attributes().attribute_stack.at(1), 32);
    EXPECT_EQ(viewer.document_name(), std::string("ZIRUDA.TXT") + '\0');
    EXPECT_EQ(viewer.position().top_index, 1);
    EXPECT_EQ(viewer.position().top_line_number, 1);
    EXPECT_TRUE(window.window_at_start());
    EXPECT_EQ(window.window_buffer()[0], ' ');
    EXPECT_EQ(window.window_buffer()[window_size - 1], ' ');
  }
}

}  // namespace
}  // namespace ziruda
