# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DCPACK=<cpack> -DBUILD=<build dir> -DOUT=<folder> -P unpack_package.cmake
# Builds the Debian package with CPack into OUT and unpacks it into OUT/root,
# for the tests that look at the package as a user gets it.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}
  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(GLOB debs ${OUT}/wakumoko_*.deb)
if(failed OR NOT debs)
  message(FATAL_ERROR "cpack failed:\n${log}")
endif()
list(GET debs 0 deb)
file(CREATE_LINK ${deb} ${OUT}/wakumoko.deb SYMBOLIC)
execute_process(COMMAND dpkg-deb -x ${deb} ${OUT}/root RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dpkg-deb -x ${deb} failed")
endif()
