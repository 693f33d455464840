#include "viewer/viewer.h"

#include <chrono>

namespace ziruda {

namespace {

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Viewer::Viewer(Console& console, Window& window, ColourScheme colour_scheme,
               const AttributeSet& set, std::string_view document_name)
    : console(console),
      window(window),
      colour_scheme(colour_scheme),
      document_name(document_name),
      bar_text(78, ' '),
      clock(steady_seconds) {
  attributes.load(set);
  window.place_at_start();
  // A long read (the counting pass, a search across a long line) stops at its next piece for
  // Ctrl+C, and shows that the viewer works once it has taken a while.
  window.on_progress = [this] {
    this->console.check_break();
    show_work();
  };
}

Viewer::~Viewer() {
  window.on_progress = nullptr;
}

Step Viewer::take_step(Step step) {
  switch (step) {
    case Step::read_window:
      return read_window();
    case Step::move_window:
      return move_window();
    case Step::move_top_to:
      return move_top_to();
    case Step::redraw_page:
      return redraw_page();
    case Step::command_loop:
      return command_loop();
    case Step::await_command:
      return await_command();
    case Step::reload_document:
      return reload_document();
  }
  return Step::command_loop;
}

void Viewer::run(Step first) {
  for (Step step = first;;) step = take_step(step);
}

}  // namespace ziruda
