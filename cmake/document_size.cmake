# The size of the one document the viewer accepts, as the decimal number the C++ code is given.
#
#   ziruda_document_size(<out> <setting> <shipped document>)
#
# An empty setting means the size of the shipped document. Any other setting must be a decimal
# number of bytes from 0 to 2147483647; leading zeros are dropped, so that "010" is ten bytes and
# never an octal literal in C++. Anything else stops the configure with a message that names the
# setting and its value.
function(ziruda_document_size out setting document)
  if(setting STREQUAL "")
    file(SIZE ${document} size)
  else()
    set(size "${setting}")
  endif()
  set(fault "")
  if(NOT size MATCHES "^[0-9]+$")
    set(fault "is not a decimal number of bytes")
  else()
    string(REGEX REPLACE "^0+([0-9])" "\\1" size "${size}")
    string(LENGTH "${size}" digits)
    if(digits GREATER 10 OR size GREATER 2147483647)
      set(fault "is larger than 2147483647 bytes")
    endif()
  endif()
  if(fault)
    message(FATAL_ERROR "EXPECTED_DOCUMENT_SIZE \"${setting}\" ${fault}: give the document's "
                        "size in bytes, a decimal number from 0 to 2147483647, or leave it "
                        "empty for the shipped doc/ZIRUDA.TXT")
  endif()
  set(${out} ${size} PARENT_SCOPE)
endfunction()
