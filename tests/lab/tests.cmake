# SPDX-License-Identifier: GPL-3.0-or-later
# A lab on this machine, set up by the blocks of docs/lab.md: shares over sshfs and Samba on
# 127.0.0.1, three computers each used by a pupil account of its own, six copies registering at
# once for a few rounds, a crashed computer's lock taken over, and an unmounted share refused. The long
# storm of the same harness is bench/lab_storm.sh.
add_test(NAME Lab.SharesLoseNoEntryAndTakeOverACrashedLock
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/lab_share.sh $<TARGET_FILE:ranking_register>
    $<TARGET_FILE:wakumoko> 3)
set_tests_properties(Lab.SharesLoseNoEntryAndTakeOverACrashedLock PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 900 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
