#pragma once
// The viewer cycle. Routines that "continue with" another routine return the step to take next;
// run_viewer takes the steps one after another in a single loop, so a long session of keys
// grows no stack.
namespace ziruda {

struct State;

enum class Step { read_window, move_window, move_top_to, redraw_page, command_loop };

// Takes one step; returns the next.
Step take_step(State& s, Step step);
// Takes steps from `first` until the program ends (ProgramEnd) or an error is raised.
[[noreturn]] void run_viewer(State& s, Step first);

}  // namespace ziruda
