# SPDX-License-Identifier: GPL-3.0-or-later
# The game as a desktop and a clean install meet it: the fonts the package
# depends on, Wayland sessions, a fresh Debian system.

# The programs these scripts run live in tools/, which the gtest program's
# source list leaves out.
add_executable(caption_fit ${CMAKE_CURRENT_LIST_DIR}/tools/caption_fit.cpp)
target_link_libraries(caption_fit PRIVATE wakumoko_testing)
add_test(NAME Desktop.CaptionsFitWithTheDependsFontsAlone
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/depends_fonts.sh $<TARGET_FILE:caption_fit>)
set_tests_properties(Desktop.CaptionsFitWithTheDependsFontsAlone PROPERTIES SKIP_RETURN_CODE 77)

# Wayland desktops: weston's headless compositor with and without XWayland.
find_package(Qt6 REQUIRED COMPONENTS Test)
find_package(GTest REQUIRED)
add_executable(wayland_tests ${CMAKE_CURRENT_LIST_DIR}/tools/wayland_tests.cpp)
target_link_libraries(wayland_tests PRIVATE wakumoko_testing Qt6::Test GTest::gtest)
add_test(NAME Desktop.WaylandSessionsPlayAsDesigned
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wayland_session.sh $<TARGET_FILE:wayland_tests>)
set_tests_properties(Desktop.WaylandSessionsPlayAsDesigned PROPERTIES SKIP_RETURN_CODE 77
  TIMEOUT 600)

# A clean Debian 12 system with and without the package's Recommends: slow
# (two systems built from the network), so only when asked for.
option(WAKUMOKO_CLEAN_INSTALL_TEST "Install the .deb on two fresh Debian systems in ctest" OFF)
if(WAKUMOKO_CLEAN_INSTALL_TEST)
  add_test(NAME Desktop.CleanInstallWithoutRecommendsLosesNoText
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/clean_install.sh
      ${PROJECT_BINARY_DIR}/package-test/wakumoko.deb $<TARGET_FILE:caption_fit>)
  set_tests_properties(Desktop.CleanInstallWithoutRecommendsLosesNoText PROPERTIES
    SKIP_RETURN_CODE 77 FIXTURES_REQUIRED package TIMEOUT 1800)
endif()
