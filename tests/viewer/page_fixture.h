#pragma once
// A viewer as start-up leaves it, on a scripted device, with a document window loaded by hand.
#include <memory>
#include <string_view>

#include "console/scripted_device.h"
#include "driver/state.h"

namespace ziruda::test {

struct Viewer {
  // The display as the display check would accept it: mode 2, 3 or 7.
  explicit Viewer(int mode = 3);

  // The start-up clearing, then the frame.
  void draw_frame();
  // `bytes` as the window of a document that fits one window: indexed, lines counted, top line
  // 1 at column 0. With `counted` false the lines count as not yet known.
  void load_document(std::string_view bytes, bool counted = true);
  // redraw_page, checked to continue with the command loop.
  void redraw();

  Screen& screen() { return console.screen(); }

  ScriptedDevice device;
  Console console;
  std::unique_ptr<State> state;
  State& s;
};

}  // namespace ziruda::test
