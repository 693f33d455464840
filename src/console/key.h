#pragma once
// A key as the PC keyboard hands it to the program: a character, or character 0 and the scan
// code of a key that has no character (the arrows, Home, the function keys). The console hands
// keys on as they are; what a key means is the reader's business.
#include <cstdint>

namespace ziruda {

struct Key {
  uint8_t character = 0;  // 0: an extended key, which its scan code names
  uint8_t scan_code = 0;
  constexpr bool operator==(const Key&) const = default;
};

constexpr Key character_key(char character) {
  return {static_cast<uint8_t>(character), 0};
}
constexpr Key extended_key(uint8_t scan_code) {
  return {0, scan_code};
}

// The scan codes of the PC keyboard's extended keys, as they follow character 0.
namespace scan {
constexpr uint8_t ctrl_2 = 3, f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65,
                  f8 = 66, f9 = 67, f10 = 68, home = 71, up = 72, page_up = 73, left = 75,
                  right = 77, end = 79, down = 80, page_down = 81, insert = 82, del = 83,
                  ctrl_left = 115, ctrl_right = 116, ctrl_end = 117, ctrl_page_down = 118,
                  ctrl_home = 119, ctrl_page_up = 132, f11 = 133, f12 = 134;
// Any input that has no PC key: Alt combinations, mouse reports, pastes, unknown sequences.
constexpr uint8_t other = 0;
}  // namespace scan

inline constexpr Key esc_key = character_key('\x1b');
inline constexpr Key backspace_key = character_key('\x08');
inline constexpr Key other_key = extended_key(scan::other);

}  // namespace ziruda
