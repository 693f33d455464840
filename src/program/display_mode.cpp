/*
 * Reduces a display report to one mode number; the first matching test wins, so 60 columns without
 * colour give 1, not 7.
 */
#include "program/display_mode.h"

namespace ziruda {

int display_mode_of(const DisplayReport& report) {
  if (report.problem() != DisplayReport::Problem::none) return 255;
  if (report.columns < screen_columns) return 1;
  if (!report.colour) return 7;
  return 3;
}

}  // namespace ziruda
