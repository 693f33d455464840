# The installed layout, under any prefix P (cmake --install build --prefix P):
#
#   P/bin/ziruda                              the viewer, stripped
#   P/bin/ziruda-docgen                       the author's tool that writes ZIRUDA.TXT, stripped
#   P/share/ziruda/ZIRUDA.TXT                 the shipped manual
#   P/share/man/man1/ziruda.1.gz              the manual pages, compressed
#   P/share/man/man1/ziruda-docgen.1.gz
#   P/share/doc/ziruda/copyright              the licence, in Debian's machine-readable format
#   P/share/doc/ziruda/changelog.Debian.gz    the package's changelog
#
# and a Debian package of the same layout under /usr (cpack --config build/CPackConfig.cmake),
# which adds usr/share/lintian/overrides/ziruda.
# The installed viewer finds its manual from its own folder (src/program/manual_location.h), so
# that an installed tree still works after it has been moved.
include(GNUInstallDirs)

# The manual's folder as seen from the program's folder; the same for every prefix.
file(RELATIVE_PATH ZIRUDA_MANUAL_FROM_BIN
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/ziruda)
target_compile_definitions(ziruda_core PRIVATE ZIRUDA_MANUAL_FROM_BIN="${ZIRUDA_MANUAL_FROM_BIN}")

install(TARGETS ziruda ziruda-docgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# llvm-strip 14 cannot read the static program GNU ld links for clang ("Link field value ... in
# section .rela.plt is not a symbol table"): a native clang build strips with binutils' strip.
if(CMAKE_STRIP MATCHES "llvm-strip" AND NOT CMAKE_CROSSCOMPILING)
  find_program(ZIRUDA_GNU_STRIP strip)
  if(ZIRUDA_GNU_STRIP)
    set(CMAKE_STRIP ${ZIRUDA_GNU_STRIP})
  endif()
endif()
if(CMAKE_STRIP)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_BINDIR})
    set(ziruda_installed_bin "${CMAKE_INSTALL_BINDIR}")
  else()
    set(ziruda_installed_bin "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
  endif()
  foreach(installed_program ziruda ziruda-docgen)
    install(CODE "
      set(program \"\$ENV{DESTDIR}${ziruda_installed_bin}/$<TARGET_FILE_NAME:${installed_program}>\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${program}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"could not strip \${program}\")
      endif()")
  endforeach()
endif()

# A viewer built for another document would refuse the shipped manual: it gets none, and finds
# its own document in the folder it is started in.
file(SIZE ${ZIRUDA_DOCUMENT} ziruda_shipped_size)
if(ZIRUDA_DOCUMENT_SIZE EQUAL ziruda_shipped_size)
  install(FILES ${ZIRUDA_DOCUMENT} DESTINATION ${CMAKE_INSTALL_DATADIR}/ziruda)
else()
  message(STATUS "ziruda is built for another document: the shipped manual is not installed")
endif()

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ziruda developers <ziruda@example.org>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

# The manual pages and the changelog compressed as Debian wants them: gzip -9, without the
# file's name and time (-n), so that every build gives the same bytes.
find_program(ZIRUDA_GZIP gzip REQUIRED)
set(ziruda_packaged ${CMAKE_BINARY_DIR}/packaged)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog.in
  ${ziruda_packaged}/changelog.Debian @ONLY)
set(ziruda_compressed)
foreach(file doc/ziruda.1 doc/ziruda-docgen.1 ${ziruda_packaged}/changelog.Debian)
  get_filename_component(name ${file} NAME)
  get_filename_component(from ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_custom_command(OUTPUT ${ziruda_packaged}/${name}.gz
    COMMAND sh -c "'${ZIRUDA_GZIP}' -9n -c \"$1\" > \"$2\"" gzip ${from} ${ziruda_packaged}/${name}.gz
    DEPENDS ${from}
    VERBATIM)
  list(APPEND ziruda_compressed ${ziruda_packaged}/${name}.gz)
endforeach()
add_custom_target(ziruda-manual-pages ALL DEPENDS ${ziruda_compressed})
# Whatever builds the viewer builds all that `cmake --install` takes.
add_dependencies(ziruda ziruda-manual-pages ziruda-docgen)
install(FILES ${ziruda_packaged}/ziruda.1.gz ${ziruda_packaged}/ziruda-docgen.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/copyright
  ${ziruda_packaged}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian is told of the package (why its programs are static): for the /usr of a Debian
# package alone.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL \"${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/lintian-overrides\"
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/lintian/overrides\" RENAME ziruda)
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ziruda)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen text-mode viewer of its own manual")
# The summary above is the Description's first line; CPack indents the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ziruda shows one document, its shipped manual, on an
80 x 25 screen of code page 437 characters in PC colours, and pages and scrolls
through it with the cursor keys. It needs a terminal of at least 80 columns and
25 rows. ziruda-docgen writes such a document from its UTF-8 source.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(NOT ZIRUDA_STATIC OR ZIRUDA_SANITIZE OR ZIRUDA_FUZZ)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # dpkg-shlibdeps (package dpkg-dev) names the libraries
endif()
include(CPack)
