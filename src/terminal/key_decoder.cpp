#include "terminal/key_decoder.h"

#include <algorithm>

#include "console/cp437.h"
#include "terminal/families.h"

namespace ziruda {

namespace {

constexpr char esc = '\x1b';
constexpr std::string_view paste_end = "\x1b[201~";
// A sequence longer than this is no key any terminal sends: it is taken as one other key.
constexpr std::size_t longest_sequence = 64;

bool is_continuation(unsigned char c) {
  return c >= 0x80 && c <= 0xBF;
}

// Length of the UTF-8 character that `lead` begins, or 0 for a byte that begins none.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

KeyDecoder::KeyDecoder(KeyDecoderOptions options) : options_(options) {
  for (const Family& family : families())
    for (const KeyForm& form : family.key_forms) forms_.emplace_back(form.bytes, form.key);
}

void KeyDecoder::add_sequence(std::string_view bytes, Key key) {
  if (bytes.size() < 2 || bytes[0] != esc) return;
  forms_.emplace(forms_.begin() + static_cast<std::ptrdiff_t>(described_++), bytes, key);
}

void KeyDecoder::feed(std::string_view bytes) {
  buffer_.append(bytes);
  decode(false);
}

void KeyDecoder::timeout() {
  decode(true);
}

Key KeyDecoder::take_key() {
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::decode(bool flush) {
  while (!buffer_.empty() || (in_paste_ && flush) || (in_overlong_ && flush)) {
    if (in_paste_) {
      if (!take_paste(flush)) return;
      continue;
    }
    if (in_overlong_) {
      if (!skip_overlong(flush)) return;
      continue;
    }
    const Parsed p = parse(buffer_, flush);
    if (p.length == 0) return;  // incomplete: wait for more bytes or the timeout
    if (p.reply)
      replies_.push_back(buffer_.substr(0, p.length));
    else if (p.paste_start)
      in_paste_ = true;
    else
      keys_.push_back(p.key);
    if (p.overlong) in_overlong_ = true;
    buffer_.erase(0, p.length);
  }
}

// A sequence longer than any key's has become one key already; the rest of its parameter and
// intermediate bytes, and its final byte, belong to it. Returns false while its end has not come.
bool KeyDecoder::skip_overlong(bool flush) {
  std::size_t i = 0;
  while (i < buffer_.size() && buffer_[i] >= 0x20 && buffer_[i] <= 0x3F) ++i;
  if (i == buffer_.size() && !flush) {
    buffer_.clear();
    return false;
  }
  if (i < buffer_.size() && buffer_[i] >= 0x40 && buffer_[i] <= 0x7E) ++i;  // its final byte
  buffer_.erase(0, i);
  in_overlong_ = false;
  return true;
}

KeyDecoder::Parsed KeyDecoder::overlong(std::size_t length) {
  Parsed p{length, other_key};
  p.overlong = true;
  return p;
}

// A paste is one key however long it is: its text is dropped up to the end marker. Returns false
// while the end has not come.
bool KeyDecoder::take_paste(bool flush) {
  const std::size_t end = buffer_.find(paste_end);
  if (end == std::string::npos && !flush) {
    // Keep only what may be the start of the end marker.
    const std::size_t keep = std::min(buffer_.size(), paste_end.size() - 1);
    buffer_.erase(0, buffer_.size() - keep);
    return false;
  }
  buffer_.erase(0, end == std::string::npos ? buffer_.size() : end + paste_end.size());
  in_paste_ = false;
  keys_.push_back(other_key);
  return true;
}

KeyDecoder::Parsed KeyDecoder::parse(std::string_view b, bool flush) const {
  const auto c = static_cast<unsigned char>(b[0]);
  if (c == esc) {
    // A byte form of a key; a longer one may still come.
    const std::pair<std::string, Key>* best = nullptr;
    bool longer_may_come = false;
    for (const auto& entry : forms_) {
      if (b.substr(0, entry.first.size()) == entry.first) {
        if (best == nullptr || entry.first.size() > best->first.size()) best = &entry;
      } else if (entry.first.size() > b.size() && entry.first.compare(0, b.size(), b) == 0) {
        longer_may_come = true;
      }
    }
    if (longer_may_come && !flush) return {};
    if (best != nullptr) return {best->first.size(), best->second};
    return parse_escape(b, flush);
  }
  if (c == 0) return {1, extended_key(scan::ctrl_2)};  // Ctrl+Space or Ctrl+2
  if (c == 0x7F) return {1, backspace_key};            // the PC's Backspace
  if (c < 0x80) return {1, character_key(char(c))};
  if (!options_.utf8) return {1, other_key};
  return parse_utf8(b, flush);
}

KeyDecoder::Parsed KeyDecoder::parse_utf8(std::string_view b, bool flush) const {
  const auto lead = static_cast<unsigned char>(b[0]);
  const std::size_t length = utf8_length(lead);
  if (length == 0) return {1, other_key};
  std::size_t have = 1;
  while (have < length && have < b.size() && is_continuation(static_cast<unsigned char>(b[have])))
    ++have;
  if (have < length) {
    if (have == b.size() && !flush) return {};  // the rest of the character is still coming
    return {have, other_key};                   // a broken character: one key all the same
  }
  char32_t cp = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(b[i]) & 0x3F);
  // The character as the PC keyboard would give it, where code page 437 has it above ASCII (so
  // that no typed glyph turns into a control key such as Esc).
  const int byte = cp437_of(cp);
  if (byte >= 0x80) return {length, character_key(char(byte))};
  return {length, other_key};
}

KeyDecoder::Parsed KeyDecoder::parse_escape(std::string_view b, bool flush) const {
  if (b.size() == 1) return flush ? Parsed{1, esc_key} : Parsed{};
  const char second = b[1];
  if (second == '[') return parse_csi(b, flush);
  if (second == 'O') return parse_ss3(b, flush);
  if (second == esc) {
    // ESC ESC [ ... is Alt with a cursor key (rxvt); otherwise the first ESC was an Esc.
    if (b.size() == 2) return flush ? Parsed{1, esc_key} : Parsed{};
    if (b[2] == '[' || b[2] == 'O') {
      const Parsed inner = parse_escape(b.substr(1), flush);
      if (inner.length == 0) return {};
      return {inner.length + 1, other_key};
    }
    return {1, esc_key};
  }
  // Alt with a key: ESC and the key's bytes, one key.
  const auto c = static_cast<unsigned char>(second);
  if (options_.utf8 && c >= 0x80) {
    const Parsed inner = parse_utf8(b.substr(1), flush);
    if (inner.length == 0) return {};
    return {inner.length + 1, other_key};
  }
  return {2, other_key};
}

KeyDecoder::Parsed KeyDecoder::parse_csi(std::string_view b, bool flush) const {
  std::size_t i = 2;
  if (i == b.size()) return flush ? Parsed{b.size(), other_key} : Parsed{};
  if (b[i] == '[') {  // the Linux console's function keys: ESC [ [ and one letter
    if (b.size() < 4) return flush ? Parsed{b.size(), other_key} : Parsed{};
    return {4, other_key};
  }
  if (b[i] == 'M') {  // a mouse report of the old form: three raw bytes follow
    if (b.size() < 6) return flush ? Parsed{b.size(), other_key} : Parsed{};
    return {6, other_key};
  }
  // Scanned no further than the longest sequence, so that the same bytes give the same keys
  // however the reads split them.
  const std::size_t scan_end = std::min(b.size(), longest_sequence);
  while (i < scan_end && b[i] >= 0x30 && b[i] <= 0x3F) ++i;
  while (i < scan_end && b[i] >= 0x20 && b[i] <= 0x2F && b[i] != '$') ++i;
  if (i >= longest_sequence) return overlong(i);
  if (i == b.size()) return flush ? Parsed{b.size(), other_key} : Parsed{};
  const auto final = static_cast<unsigned char>(b[i]);
  // rxvt ends its Shift forms with '$' (ESC [ 5 $); anything else outside the final range is not
  // part of the sequence.
  if (final != '$' && (final < 0x40 || final > 0x7E)) return {i, other_key};
  const std::size_t length = i + 1;
  const std::string_view params = b.substr(2, i - 2);
  if (params.starts_with('?') && (final == 'u' || final == 'c')) return {length, {}, true};
  if (final == '~' && params == "200") return {length, {}, false, true};  // a paste's start
  return {length, other_key};  // every key's form has been looked for before
}

KeyDecoder::Parsed KeyDecoder::parse_ss3(std::string_view b, bool flush) const {
  std::size_t i = 2;
  const std::size_t scan_end = std::min(b.size(), longest_sequence);
  while (i < scan_end && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) ++i;
  if (i >= longest_sequence) return overlong(i);
  if (i == b.size()) return flush ? Parsed{b.size(), other_key} : Parsed{};
  const auto final = static_cast<unsigned char>(b[i]);
  if (final < 0x40 || final > 0x7E) return {i, other_key};
  return {i + 1, other_key};  // every key's form has been looked for before
}

}  // namespace ziruda
