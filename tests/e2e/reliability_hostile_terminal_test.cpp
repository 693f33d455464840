// A hostile document on the real binary in a pseudo-terminal: escape sequences, C1 controls,
// OSC and DCS strings, BEL and every other byte value in the text. The terminal must show the
// cells the viewer computes (code page 437 glyphs, or what the markup makes of a control code),
// and no byte sequence of the document may reach the terminal as a command: the stream the
// viewer writes is searched, not only the emulated screen.
#include <gtest/gtest.h>

#include "console/cp437.h"
#include "e2e/reliability_model.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"
#include "viewer/keys.h"

namespace ziruda {
namespace {

using test::PtyOptions;
using test::PtyProgram;

// The commands a document could try to smuggle through: each marked with PWNED or 31337, so
// that whatever of them reaches the stream is found.
const std::string smuggled[] = {
    "\x1b[2J\x1b[31337m",        // CSI: clear the screen, a made-up rendition
    "\x1b]0;PWNED\x07",          // OSC: set the window title, ended by BEL
    "\x1b]52;c;UFdORUQ=\x1b\\",  // OSC 52: write the clipboard
    "\x1bP1$tPWNED\x1b\\",       // DCS
    "\x1b_PWNED\x1b\\",          // APC
    "\x9b"
    "31337m",  // CSI as one C1 byte
    "\x9d"
    "0;PWNED\x9c",    // OSC as C1 bytes
    "\x90PWNED\x9c",  // DCS as C1 bytes
    "\x07\x07\x07",   // BEL
    "\x1b"
    "c",  // RIS: reset the terminal
};

// The hostile text, padded with plain lines to exactly `size` bytes.
std::string hostile_document(std::size_t size) {
  std::string doc = "A hostile document\r\n";
  for (const std::string& s : smuggled) doc += "before " + s + " after\r\n";
  for (int first = 0; first < 256; first += 64) {
    for (int b = first; b < first + 64; ++b) doc += char(b);
    doc += "\r\n";
  }
  for (int b = 255; b >= 0; --b) doc += char(b);
  doc += "\r\n";
  for (int n = 1; doc.size() < size; ++n) doc += "padding line " + std::to_string(n) + "\r\n";
  doc.resize(size);
  return doc;
}

// What the harness's check of foreign controls lets pass but a terminal may still obey: a C1
// control written as UTF-8 (U+0080 to U+009F, which xterm takes as a control), or a marker of
// the smuggled commands inside an escape sequence. "" when there is none.
std::string smuggled_command(const std::string& out) {
  for (std::size_t at = out.find('\xc2'); at != std::string::npos; at = out.find('\xc2', at + 1))
    if (at + 1 < out.size() && static_cast<unsigned char>(out[at + 1]) >= 0x80 &&
        static_cast<unsigned char>(out[at + 1]) <= 0x9F)
      return "a C1 control as UTF-8 at byte " + std::to_string(at);
  for (const char* marker : {"PWNED", "31337", "UFdORUQ"}) {
    // The markers may show as text; they must never stand inside a sequence.
    for (std::size_t at = out.find(marker); at != std::string::npos;
         at = out.find(marker, at + 1)) {
      const std::size_t esc = out.rfind('\x1b', at);
      if (esc != std::string::npos && at - esc < 8 &&
          out.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
                            esc + 2) >= at)
        return "a marker inside a sequence at byte " + std::to_string(esc);
    }
  }
  return "";
}

// Where the emulated screen differs from the cells the viewer computed, or "".
std::string screen_difference(const PtyProgram& p, const Screen& expected) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      char32_t want = cp437_to_unicode[expected.cell(r, c).character];
      if (want == 0) want = U' ';
      const char32_t got = p.cell(r, c).character;
      if (got != want && !(want == U'\u00A0' && got == U' '))
        return "row " + std::to_string(r) + " column " + std::to_string(c) + ": shows U+" +
               std::to_string(uint32_t(got)) + ", the viewer drew U+" +
               std::to_string(uint32_t(want)) + "\n" + p.row_text(r);
    }
  return "";
}

TEST(HostileDocumentOnTheTerminal, ShownAsCellsNeverAsCommands) {
  const std::size_t size = test::shipped_document().size();
  const std::string doc = hostile_document(size);
  if (doc.find("before \x1b"
               "c after") == std::string::npos ||
      doc.find("\xff\xfe") == std::string::npos)
    GTEST_SKIP() << "the shipped document (" << size
                 << " bytes) is too small to hold the hostile text at its size";
  test::TempDir dir;
  dir.write("ZIRUDA.TXT", doc);

  struct Typed {
    std::string bytes;
    Key key;
  };
  const std::vector<Typed> keys = {
      {"\x1b[C", key_of(Command::column_right)}, {"\x1b[1;5C", key_of(Command::ten_right)},
      {"\x1b[H", key_of(Command::home)},         {"\x1b[B", key_of(Command::line_down)},
      {"\x1b[6~", key_of(Command::page_down)},   {"\x1b[5~", key_of(Command::page_up)}};
  std::vector<Key> scripted;
  for (const Typed& k : keys) scripted.push_back(k.key);
  dir.enter();
  const std::vector<Screen> expected = reliability::screens_for(scripted);
  dir.leave();
  ASSERT_EQ(expected.size(), keys.size() + 1);

  PtyOptions o;
  o.directory = dir.path();
  PtyProgram p(o);
  p.wait_for_raw_mode();
  p.wait_until([&] { return screen_difference(p, expected[0]).empty(); },
               PtyProgram::default_deadline,
               "the first page: " + screen_difference(p, expected[0]));
  p.settle();  // keys typed while the page is drawn are discarded
  for (std::size_t i = 0; i < keys.size(); ++i) {
    p.press(keys[i].bytes);
    p.wait_until([&] { return screen_difference(p, expected[i + 1]).empty(); },
                 PtyProgram::default_deadline, "the page after key " + std::to_string(i));
    p.settle();
  }
  p.press("\x1b");
  p.wait_exit();
  EXPECT_EQ(test::first_foreign_control(p.output()), "");
  EXPECT_EQ(smuggled_command(p.output()), "");
}

// The check itself finds what it is meant to find.
TEST(HostileDocumentOnTheTerminal, SmuggledCommandsWouldBeFound) {
  EXPECT_EQ(test::first_foreign_control("\x1b[2J\x1b[1;1H\x1b[38;2;1;2;3mtext PWNED 31337\r\n"),
            "");
  EXPECT_EQ(smuggled_command("\x1b[2J\x1b[1;1H\x1b[38;2;1;2;3mtext PWNED 31337\r\n"), "");
  for (const std::string& s : smuggled)
    EXPECT_NE(test::first_foreign_control("ok " + s) + smuggled_command("ok " + s), "")
        << s.substr(1);
  EXPECT_NE(smuggled_command("\xc2\x9b"
                             "1m"),
            "");
}

}  // namespace
}  // namespace ziruda
