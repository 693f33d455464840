#include "viewer/viewer.h"

#include <chrono>
#include <type_traits>

#include "viewer/frame.h"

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
      colour_scheme_(colour_scheme),
      document_name_(document_name),
      bar_text_(bar_width, ' '),
      clock_(steady_seconds) {
  attributes_.load(set);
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
  return std::visit(
      [this](const auto& taken) -> Step {
        using Taken = std::decay_t<decltype(taken)>;
        if constexpr (std::is_same_v<Taken, step::ReadWindow>)
          return read_window(taken);
        else if constexpr (std::is_same_v<Taken, step::MoveWindow>)
          return move_window(taken);
        else if constexpr (std::is_same_v<Taken, step::MoveTopTo>)
          return move_top_to(taken);
        else if constexpr (std::is_same_v<Taken, step::RedrawPage>)
          return redraw_page();
        else if constexpr (std::is_same_v<Taken, step::CommandLoop>)
          return command_loop();
        else if constexpr (std::is_same_v<Taken, step::AwaitCommand>)
          return await_command();
        else
          return reload_document();
      },
      step);
}

void Viewer::run(Step first) {
  for (Step step = first;;) step = take_step(step);
}

}  // namespace ziruda
