# The installed layout, under any prefix P (cmake --install build --prefix P):
#
#   P/bin/ziruda                  the viewer, stripped
#   P/share/ziruda/ZIRUDA.TXT     the shipped manual
#   P/share/man/man1/ziruda.1     the manual page
#
# and a Debian package of the same layout under /usr (cpack --config build/CPackConfig.cmake).
# The installed viewer finds its manual from its own folder (src/program/manual_location.h), so
# that an installed tree still works after it has been moved.
include(GNUInstallDirs)

# The manual's folder as seen from the program's folder; the same for every prefix.
file(RELATIVE_PATH ZIRUDA_MANUAL_FROM_BIN
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/ziruda)
target_compile_definitions(ziruda_core PRIVATE ZIRUDA_MANUAL_FROM_BIN="${ZIRUDA_MANUAL_FROM_BIN}")

install(TARGETS ziruda RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(CMAKE_STRIP)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_BINDIR})
    set(ziruda_installed_bin "${CMAKE_INSTALL_BINDIR}")
  else()
    set(ziruda_installed_bin "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
  endif()
  install(CODE "
    set(program \"\$ENV{DESTDIR}${ziruda_installed_bin}/$<TARGET_FILE_NAME:ziruda>\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${program}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"could not strip \${program}\")
    endif()")
endif()

# A viewer built for another document would refuse the shipped manual: it gets none, and finds
# its own document in the folder it is started in.
file(SIZE ${ZIRUDA_DOCUMENT} ziruda_shipped_size)
if(ZIRUDA_DOCUMENT_SIZE EQUAL ziruda_shipped_size)
  install(FILES ${ZIRUDA_DOCUMENT} DESTINATION ${CMAKE_INSTALL_DATADIR}/ziruda)
else()
  message(STATUS "ziruda is built for another document: the shipped manual is not installed")
endif()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/ziruda.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ziruda)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen text-mode viewer of its own manual")
# The summary above is the Description's first line; CPack indents the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ziruda shows one document, its shipped manual, on an 80 x 25
screen of code page 437 characters in PC colours, and pages and scrolls through it with the
cursor keys. It needs a terminal of at least 80 columns and 25 rows.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ziruda developers <ziruda@invalid>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(NOT ZIRUDA_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # dpkg-shlibdeps (package dpkg-dev) names the libraries
endif()
include(CPack)
