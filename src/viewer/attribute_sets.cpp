/*
 * Holds two built-in attribute tables and copies the chosen one into a page's own table, resetting
 * the bottom of its code stack.
 */
#include "viewer/attribute_sets.h"

namespace ziruda {

// clang-format off
const AttributeSet mono_attribute_set = {
    0,    0x0F, 0x0F, 0x70, 0x70, 0x70, 0x70, 0x09,  // 0-7
    0,    0,    0,    0x70, 0x70, 0x0F, 0,    0x70,  // 8-15
    0x70, 0,    0x01, 0x0F, 0,    0x01, 0x70, 0x01,  // 16-23
    0x0F, 0x0F, 0,    0,    0x70, 0,    0x09, 0x09,  // 24-31
    0x07, 0x0F,                                      // text, fill
};

// Zeros stand at the same codes as in the mono set (0, 8-10, 14, 17, 20, 26, 27, 29), so changing
// sets never changes which codes carry an attribute.
const AttributeSet colour_attribute_set = {
    0,    0x0E, 0x0C, 0x2F, 0x3F, 0x12, 0x6F, 0x71,  // 0-7
    0,    0,    0,    0x7D, 0x75, 0x06, 0,    0x75,  // 8-15
    0x4F, 0,    0x70, 0x09, 0,    0x7A, 0x2C, 0x7B,  // 16-23
    0x0A, 0x0B, 0,    0,    0x1F, 0,    0x74, 0x7E,  // 24-31
    0x07, 0x0F,                                      // text, fill
};
// clang-format on

void PageAttributes::load(const AttributeSet& set) {
  // Index 33 is the last in both tables. The stack holds codes, not attributes: 32 is plain text's
  // index, put in entry 1; the other entries keep their values.
  for (int i = 0; i <= 33; ++i) attribute_table.at(i) = set[static_cast<std::size_t>(i)];
  attribute_stack.at(1) = 32;
}

}  // namespace ziruda
