// Placeholder until the page renderer lands.
#include "viewer/render.h"

namespace ziruda {

void render_page(Table<int16_t, 0, 80>&, const Table<int16_t, 0, 33>&,
                 const Table<uint16_t, 1, line_table_size>&, int16_t,
                 const std::array<uint8_t, window_size>&, int16_t, uint16_t, Screen&) {}

void hide_cursor(Console& console) {
  console.bios_set_cursor(26, 1);
}

}  // namespace ziruda
