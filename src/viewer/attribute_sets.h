#pragma once
// The two built-in attribute sets: display attribute per control code 0..31, 32 for plain
// text, 33 for the blanks that fill a row. 0 means the code carries no attribute.
#include <array>
#include <cstdint>

#include "base/table.h"

namespace ziruda {

using AttributeSet = std::array<int16_t, 34>;

// What the page is drawn with: the display attribute of every control code, of plain text
// and of the blanks after a line, and the stack of the codes in force while a row is drawn.
struct PageAttributes {
  Table<int16_t, 0, 33> attribute_table;
  Table<int16_t, 0, 80> attribute_stack;

  // The table loaded with `set`, the stack with plain text at its bottom.
  void load(const AttributeSet& set);
};

extern const AttributeSet mono_attribute_set;
extern const AttributeSet colour_attribute_set;

}  // namespace ziruda
