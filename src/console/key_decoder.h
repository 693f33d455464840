#pragma once
// Bytes from the terminal turned into PC keys. Fed in any split: a sequence cut across two reads
// decodes as if it came in one. Every byte ends up in exactly one key; an input the viewer has
// no command for (a function key, a mouse report, a paste, an unknown sequence) is one key that
// is not a command, never an Esc followed by stray characters.
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/device.h"

namespace ziruda {

// PC scan codes of keys that are not commands; they only need to be told apart from the
// commands (whose codes are in command_keys).
namespace scan {
constexpr unsigned char ctrl_2 = 3, f1 = 59, insert = 82, del = 83, ctrl_end = 117,
                        ctrl_page_down = 118, ctrl_home = 119, ctrl_page_up = 132, f11 = 133,
                        f12 = 134;
// Any other input that has no PC key: Alt combinations, mouse reports, pastes, unknown
// sequences.
constexpr unsigned char other = 0;
}  // namespace scan

// Keys the device acts on itself rather than passing to the program.
inline const KeyText ctrl_c_key{"\x03"};
inline const KeyText ctrl_z_key{"\x1a"};

// ESC O D / ESC O C are Ctrl+Left/Right (PuTTY's and pterm's default form): the device keeps
// the cursor keys in their normal mode, where no terminal sends them for the plain arrows.
struct KeyDecoderOptions {
  bool utf8 = true;  // the terminal sends UTF-8 (else bytes above 127 are single keys)
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {}) : options_(options) {}

  // A sequence that the terminal's description gives for a key, taken before the built-in
  // forms. Only sequences that start with ESC are taken.
  void add_sequence(std::string_view bytes, const KeyText& key);

  void feed(std::string_view bytes);
  // Bytes wait that may be the start of a longer sequence: call timeout() once no more bytes
  // came for a short while.
  bool incomplete() const { return !buffer_.empty() || in_paste_ || in_overlong_; }
  // No more bytes are coming for what waits: decode it as it stands (a lone ESC is Esc).
  void timeout();

  bool has_key() const { return !keys_.empty(); }
  KeyText take_key();

  // Answers of the terminal to the device's queries (CSI ? ... u, CSI ? ... c), in order; they
  // never become keys.
  std::vector<std::string> take_replies() { return std::exchange(replies_, {}); }

 private:
  struct Parsed {
    std::size_t length = 0;  // 0: incomplete
    KeyText key;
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
  std::vector<std::pair<std::string, KeyText>> sequences_;
  std::string buffer_;
  bool in_paste_ = false;
  bool in_overlong_ = false;
  std::deque<KeyText> keys_;
  std::vector<std::string> replies_;
};

}  // namespace ziruda
