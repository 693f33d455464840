#pragma once
// Runs one of the program's ends on a scripted device and tells how it ended.
#include <gtest/gtest.h>

#include <memory>

#include "console/scripted_device.h"
#include "driver/state.h"

namespace ziruda::test {

struct Ending {
  int status = -1;          // the status of the end, -1 when the program did not end
  bool waited_out = false;  // the program still waited for a key when the script ran out
};

template <class Call>
Ending ending_of(Call&& call) {
  try {
    call();
    ADD_FAILURE() << "the call returned";
  } catch (const ProgramEnd& end) {
    return {end.status, false};
  } catch (const ScriptExhausted&) {
    return {-1, true};
  }
  return {};
}

// A console and the shared state over a scripted device, as the display check leaves them in
// display mode `mode`.
struct ProgramParts {
  explicit ProgramParts(int mode = 3) : state(std::make_unique<State>(console)) {
    state->video_mode = static_cast<int16_t>(mode);
    state->colour_scheme = mode == 3 ? 2 : 0;
  }
  ScriptedDevice device;
  Console console{device};
  std::unique_ptr<State> state;
};

}  // namespace ziruda::test
