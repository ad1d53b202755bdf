# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DBUILD=<build dir> -DOUT=<prefix> -DVERSION=<version> -P check_user_install.cmake
# Installs the program the way `cmake --install build --prefix ~/.local` does
# (its own component only, so that build/install_manifest.txt, which the
# README's uninstall recipe reads, stays the user's), checks that the menu
# entry names it by its absolute path, and starts the entry's command (with
# --version, so that no window opens) to see that it is the program.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${OUT} --component program
  RESULT_VARIABLE failed OUTPUT_QUIET)
file(GLOB entries ${OUT}/share/applications/*.desktop)
if(failed OR NOT entries)
  message(FATAL_ERROR "cmake --install --prefix ${OUT} installed no menu entry")
endif()
file(STRINGS ${entries} exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=${OUT}/bin/wakumoko")
  message(FATAL_ERROR "the menu entry says ${exec}, not Exec=${OUT}/bin/wakumoko")
endif()
string(REGEX REPLACE "^Exec=" "" command "${exec}")
execute_process(COMMAND ${command} --version RESULT_VARIABLE failed OUTPUT_VARIABLE said
  ERROR_VARIABLE said)
if(failed OR NOT said STREQUAL "wakumoko ${VERSION}\n")
  message(FATAL_ERROR "the menu entry's command ${command} --version said: ${said}")
endif()
