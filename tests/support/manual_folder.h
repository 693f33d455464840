#pragma once
// A folder with the shipped manual as ZIRUDA.TXT, for end-to-end tests of the real viewer.
#include <gtest/gtest.h>

#include <string>

#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {

struct ManualFolder : ::testing::Test {
  TempDir dir;
  ManualFolder() { dir.write("ZIRUDA.TXT", shipped_document()); }

  // The viewer started in the folder.
  PtyOptions options() const {
    PtyOptions o;
    o.directory = dir.path();
    return o;
  }
  // In raw mode, its first frame drawn, waiting for a key.
  static void wait_ready(PtyProgram& p) {
    p.wait_for_raw_mode();
    p.wait_until([&] { return p.row_text(1).find("Line:") != std::string::npos; },
                 PtyProgram::default_deadline, "the first frame");
    p.settle();
  }
};

}  // namespace ziruda::test
