#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "terminal/families.h"
#include "viewer/keys.h"

namespace ziruda {
namespace {

Key ext(uint8_t code) {
  return extended_key(code);
}

std::string printable(std::string_view bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c == 0x1b)
      out += "\\e";
    else if (c < 0x20 || c >= 0x7f)
      out += "\\x" + std::to_string(c);
    else
      out += char(c);
  }
  return out;
}

// Everything `bytes` gives, fed in pieces cut at `cuts`, with the timeout at the end.
std::vector<Key> decode(std::string_view bytes, const std::vector<std::size_t>& cuts = {},
                        KeyDecoderOptions options = {}) {
  KeyDecoder d(options);
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    d.feed(bytes.substr(at, cut - at));
    at = cut;
  }
  d.feed(bytes.substr(at));
  d.timeout();
  std::vector<Key> keys;
  while (d.has_key()) keys.push_back(d.take_key());
  EXPECT_FALSE(d.incomplete()) << printable(bytes);
  return keys;
}

struct Sequence {
  const char* family;
  const char* bytes;
  Key key;
};

// What each terminal family sends for the command keys, in normal and application cursor mode.
const Sequence command_sequences[] = {
    {"xterm normal", "\x1b[H", ext(scan::home)},
    {"xterm normal", "\x1b[F", ext(scan::end)},
    {"xterm normal", "\x1b[5~", ext(scan::page_up)},
    {"xterm normal", "\x1b[6~", ext(scan::page_down)},
    {"xterm normal", "\x1b[A", ext(scan::up)},
    {"xterm normal", "\x1b[B", ext(scan::down)},
    {"xterm normal", "\x1b[C", ext(scan::right)},
    {"xterm normal", "\x1b[D", ext(scan::left)},
    {"xterm, VTE, kitty, tmux", "\x1b[1;5D", ext(scan::ctrl_left)},
    {"xterm, VTE, kitty, tmux", "\x1b[1;5C", ext(scan::ctrl_right)},
    {"xterm application", "\x1bOH", ext(scan::home)},
    {"xterm application", "\x1bOF", ext(scan::end)},
    {"xterm application", "\x1bOA", ext(scan::up)},
    {"xterm application", "\x1bOB", ext(scan::down)},
    {"xterm with modifiers", "\x1b[1;1A", ext(scan::up)},
    {"older xterm", "\x1b[5D", ext(scan::ctrl_left)},
    {"older xterm", "\x1b[5C", ext(scan::ctrl_right)},
    {"SS3 with modifier", "\x1bO5D", ext(scan::ctrl_left)},
    {"rxvt", "\x1b[7~", ext(scan::home)},
    {"rxvt", "\x1b[8~", ext(scan::end)},
    {"rxvt", "\x1bOd", ext(scan::ctrl_left)},
    {"rxvt", "\x1bOc", ext(scan::ctrl_right)},
    {"Linux console, tmux, screen, PuTTY", "\x1b[1~", ext(scan::home)},
    {"Linux console, tmux, screen, PuTTY", "\x1b[4~", ext(scan::end)},
    // PuTTY's defaults; no terminal sends these for the plain arrows in the normal cursor mode,
    // which the device sets.
    {"PuTTY", "\x1bOD", ext(scan::ctrl_left)},
    {"PuTTY", "\x1bOC", ext(scan::ctrl_right)},
    {"PuTTY", "\x1b[D", ext(scan::left)},
    {"PuTTY", "\x1b[A", ext(scan::up)},
    {"kitty protocol", "\x1b[27u", esc_key},
    {"kitty protocol", "\x1b[27;1u", esc_key},
    {"every terminal", "\x1b[5~", ext(scan::page_up)},
};

TEST(KeyDecoder, EverySequenceOfEachTerminalFamilyInEverySplit) {
  for (const Sequence& s : command_sequences) {
    const std::string_view bytes = s.bytes;
    const KeyDecoderOptions options;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      const auto keys = decode(bytes, {cut}, options);
      ASSERT_EQ(keys.size(), 1u) << s.family << " " << printable(bytes) << " cut at " << cut;
      EXPECT_EQ(keys[0], s.key) << s.family << " " << printable(bytes) << " cut at " << cut;
    }
    // One byte at a time, and followed at once by another key.
    std::vector<std::size_t> each;
    for (std::size_t i = 1; i < bytes.size(); ++i) each.push_back(i);
    EXPECT_EQ(decode(bytes, each, options), std::vector<Key>{s.key}) << printable(bytes);
    EXPECT_EQ(decode(std::string(bytes) + "x", {}, options),
              (std::vector<Key>{s.key, character_key('x')}))
        << printable(bytes);
  }
}

TEST(KeyDecoder, EscAloneOnlyAfterTheTimeout) {
  KeyDecoder d;
  d.feed("\x1b");
  EXPECT_FALSE(d.has_key());
  EXPECT_TRUE(d.incomplete());
  d.feed("[");
  EXPECT_FALSE(d.has_key());
  d.feed("B");
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.take_key(), ext(scan::down));

  d.feed("\x1b");
  d.timeout();
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.take_key(), esc_key);
  EXPECT_FALSE(d.incomplete());

  EXPECT_EQ(decode("\x1b\x1b"), (std::vector<Key>{esc_key, esc_key}));
}

const char* const other_inputs[] = {
    "\x1bOP",                                // F1, application form
    "\x1b[11~",                              // F1, tilde form
    "\x1b[[A",                               // F1 on the Linux console
    "\x1b[24~",                              // F12
    "\x1b[2~",                               // Ins
    "\x1b[3~",                               // Del
    "\x1b[1;5H",                             // Ctrl+Home
    "\x1b[1;5F",                             // Ctrl+End
    "\x1b[5;5~",                             // Ctrl+PgUp
    "\x1b[7^",                               // Ctrl+Home, rxvt
    "\x1b[1;2D",                             // Shift+Left
    "\x1b[1;3C",                             // Alt+Right
    "\x1b[1;6D",                             // Ctrl+Shift+Left
    "\x1b[2$",                               // Shift+Ins, rxvt
    "\x1b[a",                                // Shift+Up, rxvt
    "\x1b\x1b[A",                            // Alt+Up, rxvt
    "\x1bx",                                 // Alt+x
    "\x1b\xc3\xa9",                          // Alt+é
    "\x1b[<0;12;5M",                         // a mouse report, SGR form
    "\x1b[M !!",                             // a mouse report, old form
    "\x1b[200~pasted \x1b[A text\x1b[201~",  // a paste, with an ESC inside
    "\x1b[27;5;9~",                          // modifyOtherKeys
    "\x1b[97;3u",                            // Alt+a, kitty protocol
    "\x1b[27;2u",                            // Shift+Esc, kitty protocol
    "\x1b[57399u",                           // a keypad key, kitty protocol
    "\x1b[99z",                              // unknown
    "\x1b[E",                                // keypad 5
    "\x1bOM",                                // keypad Enter
    "\xc3\xa9",                              // é
    "\xe2\x82\xac",                          // € (no code page 437 glyph)
    "\xe2\x86\x90",                          // ← (a code page 437 glyph whose byte is ESC)
    "\xf0\x9f\x98\x80",                      // an emoji
    "\xff",                                  // a byte that begins no UTF-8 character
    "\x00",                                  // Ctrl+Space
};

// A key the viewer reads a command from.
bool is_command(Key key) {
  return command_of(key).has_value();
}

TEST(KeyDecoder, EveryOtherInputIsOneKeyThatIsNoCommandInEverySplit) {
  for (const char* input : other_inputs) {
    const std::string bytes = input[0] == '\0' ? std::string(1, '\0') : std::string(input);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      const auto keys = decode(bytes, {cut});
      ASSERT_EQ(keys.size(), 1u) << printable(bytes) << " cut at " << cut;
      EXPECT_FALSE(is_command(keys[0])) << printable(bytes) << " cut at " << cut;
    }
  }
}

TEST(KeyDecoder, KeysMapToThePcKeyboard) {
  EXPECT_EQ(decode("\x1b[2~"), std::vector<Key>{ext(scan::insert)});
  EXPECT_EQ(decode("\x1bOQ"), std::vector<Key>{ext(60)});  // F2
  EXPECT_EQ(decode("\x1b[1;5H"), std::vector<Key>{ext(scan::ctrl_home)});
  EXPECT_EQ(decode("\xc3\xa9"), std::vector<Key>{character_key('\x82')});  // é in code page 437
  EXPECT_EQ(decode("G\r \x7f"), (std::vector<Key>{character_key('G'), character_key('\r'),
                                                  character_key(' '), backspace_key}));
  EXPECT_EQ(decode("\x03"), std::vector<Key>{ctrl_c_key});
  EXPECT_EQ(decode("\x1b[99;5u"), std::vector<Key>{ctrl_c_key});
  EXPECT_EQ(decode("\x1b[122;5u"), std::vector<Key>{ctrl_z_key});
  KeyDecoderOptions latin1;
  latin1.utf8 = false;
  EXPECT_EQ(decode("\xc3\xa9", {}, latin1).size(), 2u);
}

TEST(KeyDecoder, IncompleteSequencesBecomeOneKeyAtTheTimeout) {
  for (const char* input : {"\x1b[", "\x1b[1;5", "\x1bO", "\x1b[M!", "\x1b[200~unended paste",
                            "\xe2\x82", "\x1b\xc3"}) {
    KeyDecoder d;
    d.feed(input);
    EXPECT_FALSE(d.has_key()) << printable(input);
    d.timeout();
    ASSERT_TRUE(d.has_key()) << printable(input);
    const Key key = d.take_key();
    EXPECT_FALSE(is_command(key)) << printable(input);
    EXPECT_FALSE(d.has_key()) << printable(input);
    EXPECT_FALSE(d.incomplete()) << printable(input);
  }
}

TEST(KeyDecoder, RepliesToQueriesAreNoKeys) {
  KeyDecoder d;
  d.feed("\x1b[?1u\x1b[?62;22c\x1b[B");
  EXPECT_EQ(d.take_replies(), (std::vector<std::string>{"\x1b[?1u", "\x1b[?62;22c"}));
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.take_key(), ext(scan::down));
  EXPECT_FALSE(d.has_key());
}

TEST(KeyDecoder, TheTerminalDescriptionsSequencesComeFirst) {
  KeyDecoder d;
  d.add_sequence("\x1b[[H", ext(scan::home));  // would be F-something on the Linux console
  d.add_sequence("\x1bOC", ext(scan::right));  // PuTTY's Ctrl+Right in the families' table
  d.add_sequence("\x08", ext(scan::left));     // not a sequence: ignored
  d.feed("\x1b[[H\x1bOC\x1bOD\x08");
  std::vector<Key> keys;
  while (d.has_key()) keys.push_back(d.take_key());
  EXPECT_EQ(keys, (std::vector<Key>{ext(scan::home), ext(scan::right), ext(scan::ctrl_left),
                                    backspace_key}));
}

// No family's form is hidden by another's: each gives its own key, whatever TERM names.
TEST(KeyDecoder, EveryFormOfEveryFamilyGivesItsKey) {
  for (const Family& family : families()) {
    for (const KeyForm& form : family.key_forms) {
      EXPECT_EQ(decode(form.bytes), std::vector<Key>{form.key})
          << family.name << " " << printable(form.bytes);
      EXPECT_EQ(decode(std::string(form.bytes) + "\x1b[B"),
                (std::vector<Key>{form.key, ext(scan::down)}))
          << family.name << " " << printable(form.bytes);
    }
  }
}

TEST(KeyDecoder, AnyBytesInAnySplitAreAllConsumed) {
  std::mt19937 random(1234);
  const std::string alphabet = "\x1b[O;0159~ACDHu<M?\xc3\xa9\xe2\x82\x03$^";
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int length = 1 + int(random() % 40);
    for (int i = 0; i < length; ++i)
      bytes += (random() % 4 == 0) ? char(random() % 256) : alphabet[random() % alphabet.size()];
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < bytes.size(); ++i)
      if (random() % 3 == 0) cuts.push_back(i);
    decode(bytes, cuts);  // fails when something is left undecoded
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace ziruda
