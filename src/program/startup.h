#pragma once
// The whole program: start-up in its order, the viewer, and every way it ends.
#include "console/device.h"
#include "program/display_check.h"
#include "program/end_block.h"
#include "program/options.h"
#include "viewer/attribute_sets.h"

namespace ziruda {

// The document's name, with the closing byte 0 that the status line shows as a blank.
inline constexpr char document_name[] = "ZIRUDA.TXT";  // plus its terminating 0

// The attribute set the page takes on `display`: the monochrome one in mode 7.
const AttributeSet& attribute_set_of(const Display& display);

// The whole program on `device`, with the options of the command line (a view action): start-up,
// the viewer, every way it ends. Returns how it ended, for the block the end writes on standard
// error once the terminal is given back.
EndFacts run_to_end(Device& device, const Options& options);
// The same; the exit status alone.
ExitStatus run_program(Device& device, const Options& options = {});

}  // namespace ziruda
