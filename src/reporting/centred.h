#pragma once
#include <string_view>

#include "console/console.h"

namespace ziruda {

// The column at which a text starts when centred for an 80-column line.
int centred_column(int length);
// Prints `text` centred for an 80-column line on `row`, in the current colour.
void print_centred(Console& console, int row, std::string_view text,
                   const Site& site = Site::current());

}  // namespace ziruda
