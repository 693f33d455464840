// Placeholder until the document window lands.
#include "document/window.h"

namespace ziruda {

Step read_window(State& /*s*/) {
  return Step::redraw_page;
}
Step move_window(State& /*s*/) {
  return Step::read_window;
}
Step move_top_to(State& /*s*/) {
  return Step::redraw_page;
}
int last_page_top(const State& s) {
  return s.last_line_form_feed + s.complete_lines - 22;
}
void count_lines(State& /*s*/) {}

}  // namespace ziruda
