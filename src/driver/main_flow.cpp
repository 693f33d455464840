#include "document/window.h"
#include "driver/steps.h"
#include "viewer/command_loop.h"
#include "viewer/position.h"

namespace ziruda {

void run_viewer(State& s, Step first) {
  Step step = first;
  for (;;) {
    switch (step) {
      case Step::read_window:
        step = read_window(s);
        break;
      case Step::move_window:
        step = move_window(s);
        break;
      case Step::move_top_to:
        step = move_top_to(s);
        break;
      case Step::redraw_page:
        step = redraw_page(s);
        break;
      case Step::command_loop:
        step = command_loop(s);
        break;
    }
  }
}

}  // namespace ziruda
