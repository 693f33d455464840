// The numbers a user copies from the error report lead back to the folder and line of the call.
#include <gtest/gtest.h>

#include "driver/errors.h"

namespace ziruda {
namespace {

TEST(ErrorLocation, FolderOfTheFileAndLineOfTheCall) {
  struct Case {
    const char* file;
    unsigned line;
    uint32_t location;
  } cases[] = {
      // The example of the README.
      {"/src/ziruda/src/document/window.cpp", 820, 131892},
      {"/src/ziruda/src/driver/startup.cpp", 70, 65536 + 70},
      {"/src/ziruda/src/console/console.cpp", 1, 5 * 65536 + 1},
      // Only the folder that holds the file counts, not the folders of the checkout.
      {"/home/me/reporting/ziruda/src/viewer/frame.cpp", 12, 3 * 65536 + 12},
      {"/home/me/console/ziruda/src/reporting/fatal_exit.cpp", 40, 4 * 65536 + 40},
      {"/home/me/document/ziruda/src/main.cpp", 7, 6 * 65536 + 7},
      {"main.cpp", 9, 6 * 65536 + 9},
  };
  for (const auto& c : cases)
    EXPECT_EQ(location_of(Site::current(c.file, c.line)), c.location) << c.file;
}

}  // namespace
}  // namespace ziruda
