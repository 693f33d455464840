#include "reporting/centred.h"

namespace ziruda {

int centred_column(int length) {
  int free_columns = 80 - length;
  if (free_columns % 2 != 0) free_columns -= 1;  // the odd blank goes to the right
  return 1 + free_columns / 2;
}

void print_centred(Console& console, int row, std::string_view text, const Site& site) {
  console.position_cursor(row, centred_column(static_cast<int>(text.size())), site);
  console.print(text, site);
}

}  // namespace ziruda
