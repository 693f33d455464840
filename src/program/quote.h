#pragma once
// Names the program did not make (paths, arguments) as they may be written to a terminal.
#include <string>
#include <string_view>

namespace ziruda {

// `text` as a shell would take it back, and with nothing in it that a terminal acts on: as it is
// when it holds only letters, digits and %+,-./:=@_^; else in single quotes, every quote as '\''
// and every byte that is not printable (control bytes, DEL, and with `utf8` false every byte
// from 128 on; with `utf8` true a byte outside a well-formed character, C1 controls and the
// characters that reorder text) as an octal escape in $'...'. "a b" gives 'a b', "a\nb" gives
// 'a'$'\012''b', "" gives ''.
std::string quoted(std::string_view text, bool utf8);

}  // namespace ziruda
