/*
 * Picks the display problem from which of standard input and output isatty rejects.
 */
#include "console/display_cause.h"

#include <unistd.h>

namespace ziruda {

DisplayCause cause_without_terminal() {
  const bool input = isatty(STDIN_FILENO) != 0, output = isatty(STDOUT_FILENO) != 0;
  // Tested first, since with both redirected the next check would blame input alone.
  if (!input && !output) return {DisplayProblem::neither_terminal};
  if (!input) return {DisplayProblem::input_not_terminal};
  if (!output) return {DisplayProblem::output_not_terminal};
  return {DisplayProblem::no_controlling_terminal};
}

}  // namespace ziruda
