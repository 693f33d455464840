#pragma once
// Runs one of the program's ends on a scripted device and tells how it ended.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "console/colours.h"
#include "console/console.h"
#include "support/scripted_device.h"

namespace ziruda::test {

struct Ending {
  std::optional<ExitStatus> status;  // the status of the end, none when the program did not end
  bool waited_out = false;           // the program still waited for a key when the script ran out
};

template <class Call>
Ending ending_of(Call&& call) {
  try {
    call();
    ADD_FAILURE() << "the call returned";
  } catch (const ProgramEnd& end) {
    return {end.status, false};
  } catch (const ScriptExhausted&) {
    return {std::nullopt, true};
  }
  return {};
}

// A console over a scripted device in display mode `mode`, with that mode's colour scheme.
struct ProgramParts {
  explicit ProgramParts(int mode = 3)
      : colour_scheme(mode == 3 ? ColourScheme::colour : ColourScheme::plain) {}
  ScriptedDevice device;
  Console console{device};
  ColourScheme colour_scheme;
};

}  // namespace ziruda::test
