#pragma once
// Screens as text, for assertions and golden files.
//
// A golden screen file holds 25 lines of 80 glyphs (code page 437 shown as UTF-8), a line
// "--", then 25 lines of 80 attributes as two hex digits each. Set ZIRUDA_UPDATE_GOLDEN=1 to
// write the files anew from what the test sees.
#include <string>

#include "console/screen.h"

namespace ziruda::test {

// Characters of row `row`, columns `first` to `last`, as raw code page 437 bytes.
std::string row_bytes(const Screen& screen, int row, int first = 1, int last = 80);
// The same, as UTF-8 glyphs.
std::string row_glyphs(const Screen& screen, int row, int first = 1, int last = 80);
// The whole screen in the golden format.
std::string screen_text(const Screen& screen);
// Compares with tests/<relative_path> (under the source tree); on a mismatch the test fails and
// prints both screens. With ZIRUDA_UPDATE_GOLDEN=1 the file is written instead.
void expect_golden_screen(const Screen& screen, const std::string& relative_path);

}  // namespace ziruda::test
