// Findings of the key decoder fuzz target (fuzz/key_decoder_fuzz.cpp), kept as plain cases.
#include <gtest/gtest.h>

#include "terminal/key_decoder.h"

namespace ziruda {
namespace {

std::vector<Key> decode(std::string_view bytes, std::size_t piece) {
  KeyDecoder d(KeyDecoderOptions{.utf8 = false});
  std::vector<Key> keys;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    d.feed(bytes.substr(at, piece));
    while (d.has_key()) keys.push_back(d.take_key());
  }
  d.timeout();
  while (d.has_key()) keys.push_back(d.take_key());
  return keys;
}

// A CSI or SS3 sequence longer than any key's is one key that is not a command, however the
// reads split it, and the bytes after it are keys of their own again. (Fed byte by byte, the
// decoder once cut it at 64 bytes and made each remaining byte a key.)
TEST(KeyDecoderFinding, AnOverlongSequenceIsOneKeyInEverySplit) {
  const Key other = extended_key(scan::other);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"CSI with 70 intermediates",
       "\x1b[#" + std::string(70, ',') + "c2~",
       {other, character_key('2'), character_key('~')}},
      {"CSI with 100 parameters",
       "\x1b[" + std::string(100, '1') + "Dx",
       {other, character_key('x')}},
      {"SS3 with 80 digits", "\x1bO" + std::string(80, '5') + "Cq", {other, character_key('q')}},
      {"CSI cut off by the timeout", "\x1b[" + std::string(90, ';'), {other}},
  };
  for (const Case& c : cases)
    for (std::size_t piece : {c.bytes.size(), std::size_t{1}, std::size_t{7}, std::size_t{63}})
      EXPECT_EQ(decode(c.bytes, piece), c.keys) << c.what << ", pieces of " << piece;
}

}  // namespace
}  // namespace ziruda
