#pragma once
// A viewer as start-up leaves it, on a scripted device, over a document that fits one window.
#include <memory>
#include <string_view>

#include "document/document_file.h"
#include "document/window.h"
#include "support/scripted_device.h"
#include "support/temp_dir.h"
#include "viewer/viewer.h"

namespace ziruda::test {

struct ViewerFixture {
  // The display as the display check would accept it: mode 2, 3 or 7.
  explicit ViewerFixture(int mode = 3);

  // The start-up clearing, then the frame.
  void draw_frame();
  // `bytes` as the document, its one window loaded: top line 1 at column 0. With `counted`
  // false the lines count as not yet known.
  void load_document(std::string_view bytes, bool counted = true);
  // redraw_page, checked to continue with the command loop.
  void redraw();

  Screen& screen() { return console.screen(); }

  ScriptedDevice device;
  Console console;
  TempDir dir;
  DocumentFile file;
  Window window;
  Viewer viewer;
  Viewer& s;  // the viewer, by the name the tests give it
};

}  // namespace ziruda::test
