#pragma once
#include "console/device.h"
#include "driver/options.h"
#include "driver/state.h"

namespace ziruda {

// The whole program on `device`: start-up, the viewer, and every way it ends. Returns the exit
// status. `options` come from the command line (a view action).
int run_program(Device& device, const Options& options = {});

// Start-up steps 3 to 8, with the error handler already in force: the display check, the
// attribute set, the start values, the document opened and verified, the frame, the first
// window's variables. Returns ready for the first read_window, unless the program ended.
void start_up(State& s, const Options& options = {});

// Start-up step 8: the first window's variables, from document_size.
void set_first_window(State& s);

}  // namespace ziruda
