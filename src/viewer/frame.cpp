// Placeholder until the viewer frame lands.
#include "viewer/frame.h"

namespace ziruda {

void draw_frame(State& /*s*/) {}

}  // namespace ziruda
