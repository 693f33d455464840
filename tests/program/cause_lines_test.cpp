// The block on standard error after the end: the line that names the cause of each refusal and
// fatal exit, with what to do, and the texts that stay of the screens.
#include "program/cause_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "program/end_block.h"
#include "program/preview.h"

namespace ziruda {
namespace {

// Each cause lists rows before columns, while the line prints columns first: {too_small, 24, 80}
// reads "80 x 24". The fourth value says that the viewer runs inside tmux, the fifth is the TERM
// name, and a case that leaves them out takes the defaults. The tmux hint depends on the rows: 24
// of 25 brings it, 25 rows with 60 columns does not.
TEST(CauseLines, EachRefusedTerminalNamesItsCause) {
  struct Case {
    DisplayCause cause;
    const char* line;
  } cases[] = {
      // By size: what is missing, where it is only rows or only columns.
      {{DisplayProblem::too_small, 24, 80},
       "ziruda: this terminal is 80 x 24, one row short of the 80 x 25 the viewer needs (make "
       "the window one row taller)"},
      {{DisplayProblem::too_small, 22, 132},
       "ziruda: this terminal is 132 x 22, 3 rows short of the 80 x 25 the viewer needs (make "
       "the window 3 rows taller)"},
      {{DisplayProblem::too_small, 25, 79},
       "ziruda: this terminal is 79 x 25, one column short of the 80 x 25 the viewer needs "
       "(make the window one column wider)"},
      {{DisplayProblem::too_small, 40, 60},
       "ziruda: this terminal is 60 x 40, 20 columns short of the 80 x 25 the viewer needs "
       "(make the window 20 columns wider)"},
      {{DisplayProblem::too_small, 20, 60},
       "ziruda: this terminal is 60 x 20; the viewer needs at least 80 x 25 (make the window "
       "larger)"},
      // Inside tmux, whose status line takes a row; it does not matter where rows are enough.
      {{DisplayProblem::too_small, 24, 80, true},
       "ziruda: this terminal is 80 x 24, one row short of the 80 x 25 the viewer needs (make "
       "the window one row taller); inside tmux the status line takes a row: tmux set status "
       "off, or a larger window"},
      {{DisplayProblem::too_small, 20, 60, true},
       "ziruda: this terminal is 60 x 20; the viewer needs at least 80 x 25 (make the window "
       "larger); inside tmux the status line takes a row: tmux set status off, or a larger "
       "window"},
      {{DisplayProblem::too_small, 25, 60, true},
       "ziruda: this terminal is 60 x 25, 20 columns short of the 80 x 25 the viewer needs "
       "(make the window 20 columns wider)"},
      // Standard input or output elsewhere: ssh -t only where neither is a terminal.
      {{DisplayProblem::output_not_terminal},
       "ziruda: standard output is not a terminal; the viewer draws its screen there: start it "
       "with its output on the terminal, not in a file or a pipe"},
      {{DisplayProblem::input_not_terminal},
       "ziruda: standard input is not a terminal; the viewer reads its keys from the terminal, "
       "and shows its manual or a file named with --preview FILE, not standard input"},
      {{DisplayProblem::neither_terminal},
       "ziruda: standard input and output are not terminals; start it in a terminal (over ssh: "
       "ssh -t)"},
      {{DisplayProblem::no_controlling_terminal},
       "ziruda: there is no terminal to show the viewer on (/dev/tty cannot be opened)"},
      {{DisplayProblem::term_unset},
       "ziruda: TERM is not set; set it to the terminal's name, such as xterm-256color"},
      {{DisplayProblem::term_empty},
       "ziruda: TERM is empty; set it to the terminal's name, such as xterm-256color"},
      {{DisplayProblem::term_dumb},
       "ziruda: TERM is dumb, a terminal that cannot place the cursor; the viewer needs another"},
      {{DisplayProblem::term_not_ansi, 0, 0, false, "vt52"},
       "ziruda: TERM is vt52, a terminal that does not take ANSI cursor moves; the viewer "
       "speaks only ANSI (xterm-256color and the like)"},
      {{DisplayProblem::none}, "ziruda: this terminal cannot show the viewer"},
  };
  // The whole line is compared, so a change of wording has to be made here too. The expected text
  // has no newline at its end.
  for (const Case& c : cases) EXPECT_EQ(display_cause_line(c.cause), c.line);
}

// The defaults stand for facts a case does not have: no size (-1) and no system error (0). The
// size is 64 bits wide because cases pass 2147483648 and 3000000000, both above the largest 32-bit
// signed value. The fields for matches, kind and link are not set here; a test that needs one
// fills it in afterwards.
OpenFacts result(OpenFailure problem, std::string path, int64_t size = -1, int error = 0) {
  OpenFacts r;
  r.failure = problem;
  r.path = std::move(path);
  r.size = size;
  r.system_error = error;
  return r;
}

// The facts of a viewer started in /home/u/docs. With preview false the expected lines join folder
// and name, as in /home/u/docs/ZIRUDA.TXT; with preview true they leave the folder out and give
// the path as it was passed, as in draft/new.txt.
DocumentFacts in_docs(OpenFacts open, bool preview = false) {
  DocumentFacts f;
  f.preview = preview;
  f.folder = "/home/u/docs";
  f.open = std::move(open);
  // A fixed number, not the size of the real manual, so the expected lines hold when the manual
  // changes. A wrong size is no OpenFailure of its own: the cases with 1000 bytes and 1 byte pass
  // OpenFailure::none and differ from this number.
  f.expected_size = 90046;
  return f;
}

TEST(CauseLines, EachDocumentThatCannotBeShownNamesItsPathAndCause) {
  // The text for EACCES comes from the C library, so it is asked for here and not written out in
  // the expected line.
  const std::string denied = std::strerror(EACCES);
  OpenFacts several = result(OpenFailure::ambiguous_name, "ZIRUDA.TXT");
  // The expected line lists these in the order given here, with a comma between them.
  several.matches = {"Ziruda.txt", "ziruda.txt"};
  OpenFacts pipe = result(OpenFailure::not_a_file, "ZIRUDA.TXT");
  pipe.kind = "a FIFO";
  OpenFacts dangling = result(OpenFailure::not_found, "ZIRUDA.TXT");
  // The failure stays not_found, the same as for a file that is simply absent; the link target
  // alone leads to the other line, which names where the link points.
  dangling.link = "../old docs/ZIRUDA.TXT";
  struct Case {
    DocumentFacts facts;
    // A std::string and not a plain pointer, because the line for EACCES is put together at run
    // time from a literal and the system's text.
    std::string line;
  } cases[] = {
      {in_docs(result(OpenFailure::not_found, "ZIRUDA.TXT")),
       "ziruda: no ZIRUDA.TXT in /home/u/docs; start the viewer in the folder that holds it "
       "(ziruda --help tells where)"},
      {in_docs(result(OpenFailure::none, "ZIRUDA.TXT", 1000)),
       "ziruda: /home/u/docs/ZIRUDA.TXT has 1000 bytes; this viewer was built for its "
       "90046-byte manual (to view it all the same: ziruda --preview ZIRUDA.TXT)"},
      {in_docs(result(OpenFailure::none, "ziruda.txt", 1)),
       "ziruda: /home/u/docs/ziruda.txt has 1 byte; this viewer was built for its 90046-byte "
       "manual (to view it all the same: ziruda --preview ziruda.txt)"},
      {in_docs(result(OpenFailure::directory, "ZIRUDA.TXT")),
       "ziruda: /home/u/docs/ZIRUDA.TXT is a directory, not the manual"},
      {in_docs(pipe), "ziruda: /home/u/docs/ZIRUDA.TXT is a FIFO, not a regular file"},
      {in_docs(result(OpenFailure::system_error, "ZIRUDA.TXT", -1, EACCES)),
       "ziruda: cannot open /home/u/docs/ZIRUDA.TXT: " + denied},
      {in_docs(several),
       "ziruda: ZIRUDA.TXT in /home/u/docs matches several files that differ only in case: "
       "Ziruda.txt, ziruda.txt; keep one"},
      {in_docs(result(OpenFailure::held_by_writer, "ZIRUDA.TXT")),
       "ziruda: /home/u/docs/ZIRUDA.TXT is held open for writing (or locked) by another "
       "program; start again when it is done"},
      {in_docs(result(OpenFailure::too_large, "ZIRUDA.TXT", 2147483648)),
       "ziruda: /home/u/docs/ZIRUDA.TXT has 2147483648 bytes, more than the 2147483647 the "
       "viewer can show"},
      {in_docs(dangling),
       "ziruda: /home/u/docs/ZIRUDA.TXT is a link to '../old docs/ZIRUDA.TXT', which does not "
       "exist"},
      // --preview names FILE as it was given.
      {in_docs(result(OpenFailure::not_found, "draft/new.txt"), true),
       "ziruda: there is no file draft/new.txt"},
      {in_docs(result(OpenFailure::directory, "draft"), true),
       "ziruda: draft is a directory; --preview shows a file"},
      {in_docs(result(OpenFailure::too_large, "/big/all.txt", 3000000000), true),
       "ziruda: /big/all.txt has 3000000000 bytes, more than the 2147483647 the viewer can "
       "show"},
      {in_docs(result(OpenFailure::size_not_content, "/sys/power/state", 4096), true),
       "ziruda: /sys/power/state gives fewer bytes than the 4096 its size says: a pseudo-file "
       "(as under /proc and /sys) cannot be shown"},
  };
  for (const Case& c : cases) EXPECT_EQ(document_cause_line(c.facts), c.line);

  // A folder or a name with control characters reaches the terminal quoted.
  DocumentFacts odd = in_docs(result(OpenFailure::not_found, "ZIRUDA.TXT"));
  // ESC [2J is the sequence that clears a terminal, so printed raw this folder would wipe the
  // screen the message is meant for. The expected text shows ESC as the octal escape \033 in a
  // $'...' piece between two plainly quoted pieces, a form that bash reads back as the same name.
  odd.folder = "/tmp/\x1b[2Jx";
  EXPECT_EQ(document_cause_line(odd),
            "ziruda: no ZIRUDA.TXT in '/tmp/'$'\\033''[2Jx'; start the viewer in the folder that "
            "holds it (ziruda --help tells where)");
  // The odd folder is kept and only the failure changes. This message gives the full path, so
  // folder and name are quoted as one word and the closing quote comes after ZIRUDA.TXT, not after
  // the folder.
  odd.open.failure = OpenFailure::directory;
  EXPECT_EQ(document_cause_line(odd),
            "ziruda: '/tmp/'$'\\033''[2Jx/ZIRUDA.TXT' is a directory, not the manual");
}

TEST(CauseLines, ARaisedErrorNamesItsMeaningFileAndLine) {
  // A location packs a module number and a line as module * 65536 + line. Here that is 13172736 +
  // 157 = 13172893, the number the raw form prints; dividing by 65536 gives back 201, the module
  // of document_file.cpp, and the remainder 157.
  const uint32_t read_at = 201 * 65536 + 157;
  EXPECT_EQ(error_cause_line(62, read_at, true),
            "ziruda: the document became shorter while it was shown (src/document/"
            "document_file.cpp, line 157); please report it with these numbers, as the manual's "
            "last chapter says");
  // The same location with another error number gives another meaning and other advice. This call
  // passes false, and its line carries the raw numbers, 71 and 13172893; the calls that pass true
  // expect lines without them.
  EXPECT_EQ(error_cause_line(71, read_at, false),
            "ziruda: the document's medium went away while it was read (error 71 at 13172893, "
            "src/document/document_file.cpp, line 157); put the medium back and start again, or "
            "report it if it was there (the manual's last chapter tells where)");
  // Error 9 has no meaning of its own in the line and falls to the general internal error; module
  // 304 still resolves to its source file.
  EXPECT_EQ(error_cause_line(9, 304 * 65536 + 61, true),
            "ziruda: an internal error of the viewer (src/viewer/render.cpp, line 61); please "
            "report it with these numbers, as the manual's last chapter says");
  // A location no module of this build has is named by its numbers.
  EXPECT_EQ(error_cause_line(5, 999 * 65536 + 3, true),
            "ziruda: an internal error of the viewer (module 999, line 3); please report it with "
            "these numbers, as the manual's last chapter says");
}

TEST(EndBlock, EachEndLeavesItsShortBlockAndTheOthersNone) {
  // The base holds a display cause and a document cause at the same time, so the status alone has
  // to choose what is printed. A block that reported a cause merely because its facts are there
  // would fail for ExitStatus::ok, which expects no lines.
  EndFacts base;
  base.display = {DisplayProblem::too_small, 24, 80};
  base.document = in_docs(result(OpenFailure::not_found, "ZIRUDA.TXT"));
  const RaisedError read_error{62, 201 * 65536 + 157};
  struct Case {
    ExitStatus status;
    std::optional<RaisedError> error;
    // The number of entries is also the number of lines expected, so an empty list means that
    // nothing is printed. ExitStatus::interrupted expects that even with a raised error at hand.
    std::vector<std::string> first_words;  // each line's start
  } cases[] = {
      {ExitStatus::refused_display, std::nullopt, {"ziruda: this terminal is 80 x 24"}},
      {ExitStatus::document_missing,
       std::nullopt,
       {"ziruda: The file ZIRUDA.TXT is not in the current DOS Directory.",
        "ziruda: no ZIRUDA.TXT in /home/u/docs"}},
      {ExitStatus::document_altered,
       std::nullopt,
       {"ziruda: The file ZIRUDA.TXT has been tampered with!", "ziruda: no ZIRUDA.TXT"}},
      {ExitStatus::drive_not_ready,
       RaisedError{71, 201 * 65536 + 157},
       {"ziruda: There is no diskette in the specified Drive!",
        "ziruda: the document's medium went away while it was read (error 71 at 13172893"}},
      {ExitStatus::internal_error,
       read_error,
       {"ziruda: Error type number= 62 at Counter 13172893",
        "ziruda: the document became shorter while it was shown (src/document/"}},
      {ExitStatus::internal_error, std::nullopt, {}},  // the terminal went away
      {ExitStatus::ok, std::nullopt, {}},
      {ExitStatus::interrupted, read_error, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shell_status(c.status));
    // A fresh copy for each case, so that the error of one case cannot reach the next.
    EndFacts f = base;
    f.status = c.status;
    f.error = c.error;
    const std::vector<std::string> lines = end_block(f);
    // This has to stop the test and not just record a failure: the loop below uses the index of a
    // line in first_words and would read past its end if the block had more lines.
    ASSERT_EQ(lines.size(), c.first_words.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Only the start is compared; the full cause lines are checked by the CauseLines tests.
      EXPECT_TRUE(lines[i].starts_with(c.first_words[i])) << lines[i];
      EXPECT_EQ(lines[i].find('\n'), std::string::npos) << lines[i];
    }
  }
  // The data line exactly as on the report, without the blanks around it.
  EndFacts f = base;
  f.status = ExitStatus::internal_error;
  f.error = read_error;
  // Taking the first line is sound here because the loop above has already required two lines for
  // this same status and error.
  EXPECT_EQ(end_block(f)[0], "ziruda: Error type number= 62 at Counter 13172893");
}

// The name is the last part of the path, with a slash at the end ignored, though "/" alone stays.
// Control codes, DEL and bytes that are not UTF-8 each become one "?". The cut comes at 63
// characters: 70 x and ".txt" make 74, so the extension is lost as well.
TEST(Preview, TheStatusLineNamesTheBaseNameInCodePage437CutToFit) {
  struct Case {
    std::string path;
    // In code page 437, one byte to a character, so the two UTF-8 bytes C3 9C become the single
    // byte 9A. The literals for that case are split after the escape because the b that follows is
    // a hexadecimal digit and would be read as part of it.
    std::string name;
  } cases[] = {
      {"doc/ZIRUDA.TXT", "ZIRUDA.TXT"},
      {"notes.txt", "notes.txt"},
      {"/home/u/draft/", "draft"},
      {"/", "/"},
      {"\xc3\x9c"
       "bersicht.txt",
       "\x9A"
       "bersicht.txt"},  // Ü
      {"a\x1b[2J\x7f.txt", "a?[2J?.txt"},
      {"bad\xff.txt", "bad?.txt"},
      {"dir/" + std::string(70, 'x') + ".txt", std::string(63, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(preview_status_name(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace ziruda
