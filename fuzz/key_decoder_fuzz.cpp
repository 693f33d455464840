// The key decoder: arbitrary terminal input bytes, fed whole and split at arbitrary points,
// with pauses (timeouts) between some of the pieces.
//
// Input: byte 0 options (bit 0: UTF-8; bit 1: not used; bit 2: the
// terminal's own Home and End sequences added), byte 1 the seed of the split points, the rest
// the bytes the terminal sends.
//
// Checked: every key is a PC key (one character, or 0 and a scan code); after a pause nothing
// waits (every byte went into a key or a reply); the keys do not depend on how the bytes were
// split between reads; a pause ends what waits, so the keys of two runs of bytes with a pause
// between are the keys of each run by itself.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

using ziruda::Key;
using ziruda::KeyDecoder;
using ziruda::KeyDecoderOptions;

[[noreturn]] void fail(const char* what, std::size_t at = 0) {
  std::fprintf(stderr, "key decoder fuzz: %s (%zu)\n", what, at);
  std::abort();
}

struct Decoded {
  std::vector<Key> keys;
  std::vector<std::string> replies;
};

KeyDecoder make_decoder(uint8_t options) {
  KeyDecoderOptions o;
  o.utf8 = options & 1;
  KeyDecoder d(o);
  if (options & 4) {
    // As rxvt's terminal description gives them.
    d.add_sequence("\x1b[7~", ziruda::extended_key(ziruda::scan::home));
    d.add_sequence("\x1b[8~", ziruda::extended_key(ziruda::scan::end));
  }
  return d;
}

void drain(KeyDecoder& d, Decoded& out) {
  while (d.has_key()) out.keys.push_back(d.take_key());
  for (auto& r : d.take_replies()) out.replies.push_back(std::move(r));
}

// Feeds `bytes` in pieces that end at `cuts`, then pauses.
Decoded decode(uint8_t options, std::string_view bytes, const std::vector<std::size_t>& cuts) {
  KeyDecoder d = make_decoder(options);
  Decoded out;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    d.feed(bytes.substr(from, cut - from));
    drain(d, out);
    from = cut;
  }
  d.feed(bytes.substr(from));
  drain(d, out);
  d.timeout();
  drain(d, out);
  if (d.incomplete()) fail("bytes still wait after a pause");
  return out;
}

void check_keys(const Decoded& r) {
  for (std::size_t i = 0; i < r.keys.size(); ++i) {
    const Key k = r.keys[i];
    if (k.character != 0 && k.scan_code != 0) fail("a key that is no PC key", i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  uint32_t seed = data[1] * 2654435761u + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  if (bytes.size() > 4096) return 0;

  const Decoded whole = decode(options, bytes, {});
  check_keys(whole);
  if (!bytes.empty() && whole.keys.empty() && whole.replies.empty())
    fail("bytes that made neither a key nor a reply");

  // The same bytes cut at pseudo-random points, one byte at a time in the worst case.
  std::vector<std::size_t> cuts;
  for (std::size_t at = 1; at < bytes.size(); ++at) {
    seed = seed * 1103515245u + 12345u;
    if ((seed >> 16) % 3 == 0) cuts.push_back(at);
  }
  const Decoded split = decode(options, bytes, cuts);
  if (split.keys != whole.keys) fail("keys depend on how the bytes were split", cuts.size());
  if (split.replies != whole.replies) fail("replies depend on how the bytes were split");

  std::vector<std::size_t> every;
  for (std::size_t at = 1; at < bytes.size(); ++at) every.push_back(at);
  if (decode(options, bytes, every).keys != whole.keys) fail("keys differ when fed byte by byte");

  // A pause between two runs of bytes: each run decodes by itself.
  if (bytes.size() >= 2) {
    const std::size_t half = (data[1] % (bytes.size() - 1)) + 1;
    KeyDecoder d = make_decoder(options);
    Decoded paused;
    d.feed(bytes.substr(0, half));
    d.timeout();
    drain(d, paused);
    d.feed(bytes.substr(half));
    d.timeout();
    drain(d, paused);
    Decoded apart = decode(options, bytes.substr(0, half), {});
    const Decoded rest = decode(options, bytes.substr(half), {});
    apart.keys.insert(apart.keys.end(), rest.keys.begin(), rest.keys.end());
    if (paused.keys != apart.keys) fail("a pause does not end what waits", half);
  }
  return 0;
}
