#pragma once
// Bytes from the terminal turned into PC keys. Fed in any split: a sequence cut across two reads
// decodes as if it came in one. Every byte ends up in exactly one key. A sequence is the key of
// its byte form (families.h, and the terminal description's forms added before them); any other
// input with no PC key (a mouse report, a paste, an unknown sequence, Alt with a key) is one key
// of its own, scan::other, never an Esc followed by stray characters.
//
// Precedence, when forms overlap: the longest form the bytes start with; of equally long ones,
// the description's, then the families' in the order of their table. Every family's forms are
// known whatever TERM says, because TERM often names another terminal (PuTTY calls itself xterm;
// inside tmux or screen the outer terminal's keys pass through).
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key.h"

namespace ziruda {

// Keys the device acts on itself rather than passing to the program.
inline constexpr Key ctrl_c_key = character_key('\x03');
inline constexpr Key ctrl_z_key = character_key('\x1a');

struct KeyDecoderOptions {
  bool utf8 = true;  // the terminal sends UTF-8 (else bytes above 127 are single keys)
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {});

  // A sequence that the terminal's description gives for a key, taken before the families'
  // forms. Only sequences that start with ESC are taken.
  void add_sequence(std::string_view bytes, Key key);

  void feed(std::string_view bytes);
  // Bytes wait that may be the start of a longer sequence: call timeout() once no more bytes
  // came for a short while.
  bool incomplete() const { return !buffer_.empty() || in_paste_ || in_overlong_; }
  // No more bytes are coming for what waits: decode it as it stands (a lone ESC is Esc).
  void timeout();

  bool has_key() const { return !keys_.empty(); }
  Key take_key();

  // Answers of the terminal to the device's queries (CSI ? ... u, CSI ? ... c), in order; they
  // never become keys.
  std::vector<std::string> take_replies() { return std::exchange(replies_, {}); }

 private:
  struct Parsed {
    std::size_t length = 0;  // 0: incomplete
    Key key = other_key;
    bool reply = false;
    bool paste_start = false;
    bool overlong = false;  // longer than any key's sequence: its rest is skipped
  };
  static Parsed overlong(std::size_t length);
  bool skip_overlong(bool flush);
  void decode(bool flush);
  Parsed parse(std::string_view b, bool flush) const;
  Parsed parse_escape(std::string_view b, bool flush) const;
  Parsed parse_csi(std::string_view b, bool flush) const;
  Parsed parse_ss3(std::string_view b, bool flush) const;
  Parsed parse_utf8(std::string_view b, bool flush) const;
  bool take_paste(bool flush);

  KeyDecoderOptions options_;
  // Every byte form, in the order of precedence.
  std::vector<std::pair<std::string, Key>> forms_;
  std::size_t described_ = 0;  // how many of them, at the front, are the description's
  std::string buffer_;
  bool in_paste_ = false;
  bool in_overlong_ = false;
  std::deque<Key> keys_;
  std::vector<std::string> replies_;
};

}  // namespace ziruda
