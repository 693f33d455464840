/*
 * Runs the viewer as a chain of steps, each working on the shared state and naming its successor;
 * the loop has no exit condition, so only an exception leaves it.
 */
#include "document/window.h"
#include "driver/steps.h"
#include "viewer/command_loop.h"
#include "viewer/position.h"

namespace ziruda {

Step take_step(State& s, Step step) {
  switch (step) {
    case Step::read_window:
      return read_window(s);
    case Step::move_window:
      return move_window(s);
    case Step::move_top_to:
      return move_top_to(s);
    case Step::redraw_page:
      return redraw_page(s);
    case Step::command_loop:
      return command_loop(s);
  }
  // Reached only by a value outside the enumeration.
  return Step::command_loop;
}

void run_viewer(State& s, Step first) {
  for (Step step = first;;) step = take_step(s, step);
}

}  // namespace ziruda
