// Placeholder until the error screen lands: every error gets the console's short report.
#include "reporting/error_handler.h"

namespace ziruda {

void unexpected_error_handler(State& s, const RaisedError& error) {
  s.console.short_report(error);
}

}  // namespace ziruda
