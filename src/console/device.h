#pragma once
// The thin, replaceable part of the console: where the screen is shown, where keys come from,
// where tones play. The console (console.h) holds all the rules; a device only moves cells,
// keys and tones.
#include <optional>

#include "console/display_cause.h"
#include "console/key.h"
#include "console/screen.h"

namespace ziruda {

// What the terminal can show, as the device found it at the start.
struct DisplayReport {
  enum class Problem {
    none,
    no_terminal,  // standard input or output is not a terminal
    no_term,      // TERM unset, empty or "dumb": nothing says how to drive the terminal
    too_small,    // fewer rows than the page, or fewer than 40 columns
  };
  // The terminal's size in cells (0 when there is no terminal to measure).
  int rows = screen_rows, columns = screen_columns;
  bool colour = true;  // false: NO_COLOR is set, or the terminal has fewer than 8 colours
  // What exactly keeps the viewer from using the terminal, for the line that names it at the
  // end (a terminal narrower than the page counts too: it is refused as a 40-column one).
  DisplayCause cause;
  bool operator==(const DisplayReport&) const = default;

  // What the cause comes to: a terminal of 40 to 79 columns is usable (in 40 columns).
  Problem problem() const {
    switch (cause.problem) {
      case DisplayProblem::none:
        return Problem::none;
      case DisplayProblem::input_not_terminal:
      case DisplayProblem::output_not_terminal:
      case DisplayProblem::neither_terminal:
      case DisplayProblem::no_controlling_terminal:
        return Problem::no_terminal;
      case DisplayProblem::term_unset:
      case DisplayProblem::term_empty:
      case DisplayProblem::term_dumb:
      case DisplayProblem::term_not_ansi:
        return Problem::no_term;
      case DisplayProblem::too_small:
        break;
    }
    return rows < screen_rows || columns < 40 ? Problem::too_small : Problem::none;
  }
};

// Besides a key, what may end a wait for one: a descriptor that becomes readable (-1: none), or
// a time that passes, in milliseconds (-1: none).
struct Wake {
  int descriptor = -1;
  int after_ms = -1;
};

// Thrown by a device whose terminal has gone away (hangup, closed terminal): nothing can be
// drawn any more and the program ends quietly.
struct TerminalGone {};

class Device {
 public:
  virtual ~Device() = default;

  // What the terminal can show; the same answer all through the run.
  virtual DisplayReport display() = 0;

  // Show the screen: its cells and its cursor (hidden while the cursor stands off the screen).
  virtual void present(const Screen& screen) = 0;

  // Is a key waiting? Never blocks; the key stays waiting.
  virtual bool key_waiting() = 0;
  // Take the waiting key, or nothing when none waits. Never blocks.
  virtual std::optional<Key> take_key() = 0;
  // Block until a key is waiting. `screen` is shown again if the terminal needs a repaint
  // meanwhile (a resize, a resume).
  virtual void wait_for_key(const Screen& screen) = 0;
  // As wait_for_key, and returns too once `wake` comes: true when a key waits (or the interrupt
  // key was pressed), false when only `wake` came. A device that knows no other waits takes
  // the key.
  virtual bool wait_for_key_or(const Screen& screen, const Wake& wake) {
    (void)wake;
    wait_for_key(screen);
    return true;
  }

  // Queue a tone of `hz` for `ticks` clock ticks (18.2 a second); it plays in the background,
  // after the tones queued before it.
  virtual void queue_tone(int hz, double ticks) = 0;
  // How long the tones queued so far go on playing from now, in clock ticks (0 when none
  // plays).
  virtual double queued_tone_ticks() = 0;
  // Block until every queued tone has played, or until the keyboard interrupt key is pressed
  // (break_requested() tells which).
  virtual void wait_for_tones() = 0;

  // True once the keyboard interrupt key (Ctrl+Break, Ctrl+C on a terminal) has been pressed.
  // Cheap enough to ask between any two pieces of long work.
  virtual bool break_requested() = 0;

  // Called before every console operation; a test device returns an error number to raise there
  // (0 for none).
  virtual int fault_before_operation() { return 0; }

  // The last call: show `screen` as the program leaves it, with the cursor visible at its
  // position, and give the terminal back as it was found.
  virtual void finish(const Screen& screen, ExitStatus status) = 0;
};

}  // namespace ziruda
