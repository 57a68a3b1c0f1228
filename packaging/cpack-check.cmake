# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack: the engine looks for its book in the data folder of the prefix it was built
# for, so a Debian package built for another prefix would install a book it never finds.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "A Debian package installs under /usr: configure the build with "
    "-DCMAKE_INSTALL_PREFIX=/usr (this one has ${CPACK_PACKAGING_INSTALL_PREFIX}).")
endif()
