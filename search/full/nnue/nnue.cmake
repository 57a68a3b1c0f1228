# SPDX-License-Identifier: GPL-3.0-or-later
# The full style's evaluation net: its sources join the engine library, and the shipped net file
# is built into it (default_net.cpp includes the file's bytes; editing the file rebuilds it).
file(GLOB NNUE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/search/full/nnue/*.cpp)
target_sources(engine PRIVATE ${NNUE_SOURCES})
set(QUORVEX_NET_FILE ${CMAKE_SOURCE_DIR}/search/full/nnue/nets/default.qxnn)
if(EXISTS ${QUORVEX_NET_FILE})
  set_source_files_properties(${CMAKE_SOURCE_DIR}/search/full/nnue/default_net.cpp PROPERTIES
    COMPILE_DEFINITIONS "QUORVEX_NET_FILE=\"${QUORVEX_NET_FILE}\""
    OBJECT_DEPENDS ${QUORVEX_NET_FILE})
endif()
