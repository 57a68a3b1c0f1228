# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the engine as Debian installs its chess engines, and packs it with CPack
# (cpack -G DEB). Paths are relative to CMAKE_INSTALL_PREFIX, so DESTDIR and the prefix both work.

set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS quorvex RUNTIME DESTINATION ${QUORVEX_GAMES_BINDIR})
# The tools under names of their own, which nothing else on a system is likely to use.
foreach(tool perft bench makebook)
  install(PROGRAMS $<TARGET_FILE:${tool}> DESTINATION ${QUORVEX_GAMES_BINDIR} RENAME quorvex-${tool})
endforeach()
# A stripped install (cmake --install --strip, and cpack) strips the renamed tools too, and drops
# the compiler's notes as Debian's own packages do.
foreach(name quorvex quorvex-perft quorvex-bench quorvex-makebook)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUORVEX_GAMES_BINDIR}/${name}\")
  endif()")
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/book/data/BOOK.DAT DESTINATION ${QUORVEX_GAMES_DATADIR}/quorvex)
# Two entries in XBoard's engine lists: the engine as it starts, and the full style.
install(FILES ${PACKAGING_DIR}/quorvex.eng ${PACKAGING_DIR}/quorvex-full.eng DESTINATION ${QUORVEX_GAMES_DATADIR}/plugins/xboard)
install(FILES ${PACKAGING_DIR}/quorvex.png DESTINATION ${QUORVEX_GAMES_DATADIR}/plugins/logos)

# The manual page names the installed paths; it and the changelog go out compressed, as Debian
# wants them (gzip -n: no name or time stamp, so the package is the same from build to build).
configure_file(${PACKAGING_DIR}/quorvex.6.in ${PACKAGING_OUT}/quorvex.6 @ONLY)
configure_file(${PACKAGING_DIR}/changelog.in ${PACKAGING_OUT}/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(MAN_LINKS)
foreach(tool perft bench makebook)
  file(WRITE ${PACKAGING_OUT}/quorvex-${tool}.6.tmp ".so man6/quorvex.6\n")
  configure_file(${PACKAGING_OUT}/quorvex-${tool}.6.tmp ${PACKAGING_OUT}/quorvex-${tool}.6 COPYONLY)
  list(APPEND MAN_LINKS quorvex-${tool}.6)
endforeach()
set(COMPRESSED)
foreach(name quorvex.6 ${MAN_LINKS} changelog)
  add_custom_command(OUTPUT ${PACKAGING_OUT}/${name}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PACKAGING_OUT}/${name} > ${PACKAGING_OUT}/${name}.gz
    DEPENDS ${PACKAGING_OUT}/${name})
  list(APPEND COMPRESSED ${PACKAGING_OUT}/${name}.gz)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${COMPRESSED})
install(FILES ${PACKAGING_OUT}/quorvex.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(name ${MAN_LINKS})
  install(FILES ${PACKAGING_OUT}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()
install(FILES ${PACKAGING_OUT}/changelog.gz ${PACKAGING_DIR}/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUORVEX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Xiangqi (Chinese chess) engine for XBoard and UCI GUIs")
# Wrapped by hand: dpkg shows the lines as they are.
set(CPACK_PACKAGE_DESCRIPTION "Quorvex plays Xiangqi, Chinese chess. It has no window of its own: a
chess GUI such as XBoard starts it and talks to it in the xboard protocol,
or in UCI or UCCI as Xiangqi GUIs and match managers do.
It plays its opening moves from a book made from 27,759 master games and
otherwise searches by iterative deepening with a principal-variation
alpha-beta search.

XBoard lists the engine in its engine menus from the plugin files this
package installs, once as it starts and once in its stronger full style.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xboard")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A Debian package must live under /usr: the engine was built to look for its book there.
set(CPACK_PROJECT_CONFIG_FILE ${PACKAGING_DIR}/cpack-check.cmake)
include(CPack)
