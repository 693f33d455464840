// A hostile document on the real binary in a pseudo-terminal: escape sequences, C1 controls,
// OSC and DCS strings, BEL and every other byte value in the text. The terminal must show the
// cells the viewer computes (code page 437 glyphs, or what the markup makes of a control code),
// and no byte sequence of the document may reach the terminal as a command: the stream the
// viewer writes is searched, not only the emulated screen.
#include <gtest/gtest.h>

#include "e2e/reliability_job.h"
#include "e2e/reliability_model.h"
#include "support/temp_dir.h"

namespace ziruda {
namespace {

using reliability::ViewerJob;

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

// The first control sequence or control byte in `out` that the viewer's own output has no use
// for, or "" when there is none. The viewer draws with CSI sequences alone.
std::string foreign_control(const std::string& out) {
  auto shown = [&](std::size_t at, std::size_t n) {
    std::string text;
    for (std::size_t i = at; i < std::min(out.size(), at + n); ++i) {
      const auto b = static_cast<unsigned char>(out[i]);
      text += b < 32 || b >= 127 ? "\\x" + std::to_string(b) : std::string(1, char(b));
    }
    return "at byte " + std::to_string(at) + ": " + text;
  };
  for (const char* marker : {"PWNED", "31337", "UFdORUQ"}) {
    // The markers may show as text; they must never stand inside a sequence.
    for (std::size_t at = out.find(marker); at != std::string::npos;
         at = out.find(marker, at + 1)) {
      const std::size_t esc = out.rfind('\x1b', at);
      if (esc != std::string::npos && at - esc < 8 &&
          out.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
                            esc + 2) >= at)
        return "a marker inside a sequence " + shown(esc, 24);
    }
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == '\r' || b == '\n' || b == '\b') continue;
    if (b >= 0x80) {
      // UTF-8 only: a raw C1 byte (0x80 to 0x9F) is a command to a terminal in 8-bit mode.
      const int length = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
      if (length == 0 || b >= 0xF5) return "a byte that is not UTF-8 " + shown(i, 8);
      for (int k = 1; k < length; ++k)
        if (i + std::size_t(k) >= out.size() ||
            (static_cast<unsigned char>(out[i + k]) & 0xC0) != 0x80)
          return "a broken UTF-8 sequence " + shown(i, 8);
      if (b == 0xC2 && static_cast<unsigned char>(out[i + 1]) <= 0x9F)
        return "a C1 control in UTF-8 " + shown(i, 8);
      i += std::size_t(length - 1);
      continue;
    }
    if (b >= 0x20 && b != 0x7F) continue;
    if (b != 0x1B) return "a control byte " + shown(i, 8);
    if (i + 1 >= out.size()) return "a lone ESC at the end";
    const char kind = out[i + 1];
    if (kind == '[') {
      std::size_t j = i + 2;
      while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3F) ++j;
      while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2F) ++j;
      if (j >= out.size() || out[j] < 0x40 || out[j] > 0x7E) return "a broken CSI " + shown(i, 16);
      i = j;
    } else if (kind == '7' || kind == '8' || kind == '=' || kind == '>') {
      ++i;
    } else if (kind == '(' && i + 2 < out.size() && out[i + 2] == 'B') {
      i += 2;
    } else {
      return "an escape sequence the viewer does not write " + shown(i, 16);
    }
  }
  return "";
}

// Where the emulated screen differs from the cells the viewer computed, or "".
std::string screen_difference(ViewerJob& job, const Screen& expected) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      char32_t want = cp437_to_unicode[expected.cell(r, c).character];
      if (want == 0) want = U' ';
      const char32_t got = job.code_point(r, c);
      if (got != want && !(want == U'\u00A0' && got == U' '))
        return "row " + std::to_string(r) + " column " + std::to_string(c) + ": shows U+" +
               std::to_string(uint32_t(got)) + ", the viewer drew U+" +
               std::to_string(uint32_t(want)) + "\n" + job.row(r);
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

  struct Key {
    std::string bytes;
    KeyText key;
  };
  const std::vector<Key> keys = {
      {"\x1b[C", extended_key(scan::right)},      {"\x1b[1;5C", extended_key(scan::ctrl_right)},
      {"\x1b[H", extended_key(scan::home)},       {"\x1b[B", extended_key(scan::down)},
      {"\x1b[6~", extended_key(scan::page_down)}, {"\x1b[5~", extended_key(scan::page_up)}};
  std::vector<KeyText> scripted;
  for (const Key& k : keys) scripted.push_back(k.key);
  dir.enter();
  const std::vector<Screen> expected = reliability::screens_for(scripted);
  dir.leave();
  ASSERT_EQ(expected.size(), keys.size() + 1);

  ViewerJob job(dir.path());
  ASSERT_TRUE(job.wait_for([&] {
    return job.raw() && screen_difference(job, expected[0]).empty();
  })) << screen_difference(job, expected[0]);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    job.send(keys[i].bytes);
    EXPECT_TRUE(job.wait_for([&] { return screen_difference(job, expected[i + 1]).empty(); }))
        << "after key " << i << ": " << screen_difference(job, expected[i + 1]);
  }
  job.send("\x1b");
  ASSERT_TRUE(job.wait_exit().has_value());
  EXPECT_EQ(foreign_control(job.output()), "");
}

// The check itself finds what it is meant to find.
TEST(HostileDocumentOnTheTerminal, ForeignControlsAreFound) {
  EXPECT_EQ(foreign_control("\x1b[2J\x1b[1;1H\x1b[38;2;1;2;3mtext PWNED 31337\r\n\x1b[?25h"), "");
  for (const std::string& s : smuggled) EXPECT_NE(foreign_control("ok " + s), "") << s.substr(1);
  EXPECT_NE(foreign_control("\xc2\x9b"
                            "1m"),
            "");
}

}  // namespace
}  // namespace ziruda
