// Placeholder until the position display lands.
#include "viewer/position.h"

namespace ziruda {

Step redraw_page(State& /*s*/) {
  return Step::command_loop;
}
void show_position(State& /*s*/) {}

}  // namespace ziruda
