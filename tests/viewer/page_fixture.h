#pragma once
// A viewer as start-up leaves it, on a scripted device, over the first window of a document.
#include <memory>
#include <string_view>

#include "document/document_file.h"
#include "document/window.h"
#include "support/scripted_device.h"
#include "support/temp_dir.h"
#include "viewer/attribute_sets.h"
#include "viewer/viewer.h"

namespace ziruda::test {

struct ViewerFixture {
  // The display as the display check would accept it: mode 2, 3 or 7; the status line names
  // `document_name`.
  explicit ViewerFixture(int mode = 3,
                         std::string_view document_name = std::string_view("ZIRUDA.TXT", 11));

  // The start-up clearing, then the frame.
  void draw_frame();
  // `bytes` as the document, its first window loaded: top line 1 at column 0. A document larger
  // than the window has its lines counted only with `count_lines`, as End does.
  void load_document(std::string_view bytes, bool count_lines = false);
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
  // The attribute set of the display's mode, as the viewer loaded it, for the tests that draw
  // the page themselves.
  PageAttributes attributes;
};

}  // namespace ziruda::test
