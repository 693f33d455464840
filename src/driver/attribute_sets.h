#pragma once
// The two built-in attribute sets: display attribute per control code 0..31, 32 for plain
// text, 33 for the blanks that fill a row. 0 means the code carries no attribute.
#include "driver/state.h"

namespace ziruda {

extern const AttributeSet mono_attribute_set;
extern const AttributeSet colour_attribute_set;

}  // namespace ziruda
