/*
 * Renders a Screen as text and checks it against golden files. The dump takes its characters from
 * row_glyphs and its attributes from a second pass over the cells; the golden check writes that
 * dump to disk or compares it byte for byte.
 */
#include "support/screen_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/cp437.h"

namespace ziruda::test {

std::string row_bytes(const Screen& screen, int row, int first, int last) {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(screen.cell(row, c).character);
  return out;
}

std::string row_glyphs(const Screen& screen, int row, int first, int last) {
  std::string out;
  for (int c = first; c <= last; ++c)
    out += utf8_of(cp437_to_unicode[screen.cell(row, c).character]);
  return out;
}

std::string screen_text(const Screen& screen) {
  std::string out;
  for (int r = 1; r <= screen_rows; ++r) out += row_glyphs(screen, r) + "\n";
  out += "--\n";
  for (int r = 1; r <= screen_rows; ++r) {
    for (int c = 1; c <= screen_columns; ++c) {
      // Two digits and the terminating null: attribute 0x1F becomes "1F".
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", screen.cell(r, c).attribute);
      out += hex;
    }
    out += "\n";
  }
  return out;
}

void expect_golden_screen(const Screen& screen, const std::string& relative_path) {
  const std::string path = std::string(ZIRUDA_SOURCE_DIR) + "/tests/" + relative_path;
  const std::string actual = screen_text(screen);
  const char* update = std::getenv("ZIRUDA_UPDATE_GOLDEN");
  // Only the exact value 1 rewrites the file, and nothing is compared then; any other value leaves
  // the comparison on.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // A failed ASSERT returns from this function only, so the calling test runs on.
  ASSERT_TRUE(in.good()) << "no golden file " << path
                         << " (run with ZIRUDA_UPDATE_GOLDEN=1 to make it)\n"
                         << actual;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), actual) << "screen differs from " << path;
}

}  // namespace ziruda::test
