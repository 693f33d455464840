# EXPECTED_DOCUMENT_SIZE, as the configure takes it: a decimal number of bytes (leading zeros
# dropped, so never read as octal), empty for the shipped manual's size; anything else stops the
# configure with a message naming the setting. Each case configures a small project that takes
# the setting the way the real one does.
#   cmake -DSOURCE_DIR=<source> -P document_size_test.cmake
file(SIZE ${SOURCE_DIR}/doc/ZIRUDA.TXT shipped)
set(accepted "=${shipped}" "010=10" "09=9" "0=0" "000=0" "2147483647=2147483647"
             "02147483647=2147483647")
set(refused "2147483648" "99999999999999999999" "-1" "0x10" "1e3" " 12" "abc")
set(probe ${CMAKE_CURRENT_BINARY_DIR}/document-size-probe.cmake)
file(WRITE ${probe} "
include(${SOURCE_DIR}/cmake/document_size.cmake)
ziruda_document_size(size \"\${SETTING}\" ${SOURCE_DIR}/doc/ZIRUDA.TXT)
message(\"size=\${size}\")\n")
set(faults 0)
foreach(case IN LISTS accepted)
  string(REGEX MATCH "^([^=]*)=(.*)$" ignored "${case}")
  execute_process(COMMAND ${CMAKE_COMMAND} "-DSETTING=${CMAKE_MATCH_1}" -P ${probe}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed OR NOT out MATCHES "size=${CMAKE_MATCH_2}\n")
    message(SEND_ERROR "\"${CMAKE_MATCH_1}\" should give ${CMAKE_MATCH_2}: ${out}")
  endif()
endforeach()
foreach(setting IN LISTS refused)
  execute_process(COMMAND ${CMAKE_COMMAND} "-DSETTING=${setting}" -P ${probe}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REPLACE "\n" " " out "${out}")
  string(REGEX REPLACE " +" " " out "${out}")
  if(NOT failed OR NOT out MATCHES "EXPECTED_DOCUMENT_SIZE \"${setting}\" is")
    message(SEND_ERROR "\"${setting}\" should stop the configure with a message: ${out}")
  endif()
endforeach()
file(REMOVE ${probe})
