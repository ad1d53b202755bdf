# SPDX-License-Identifier: GPL-3.0-or-later
# A lab on this machine, set up by the blocks of docs/lab.md: shares over sshfs and Samba on
# 127.0.0.1, three computers each used by a pupil account of its own, six copies registering at
# once for a few rounds, a crashed computer's lock taken over, and an unmounted share refused. The long
# storm of the same harness is bench/lab_storm.sh. Of its fault scenarios, the two slow ones
# (three slowed saves of a 6 MB workbook, a holder stopped across the stale time: about 100 s a
# share) run on the page's own sshfs mount (cache=no) alone; the stopped server on every share,
# where the bench that times the window is built.
set(LAB_ENVIRONMENT "QT_QPA_PLATFORM=offscreen" "LAB_SLOW_SHARES=sshfs-nocache"
  "LAB_FILLER_BOOK=$<TARGET_FILE:filler_book>")
if(WAKUMOKO_BENCH)
  list(APPEND LAB_ENVIRONMENT "LAB_STALLED_SHARE=$<TARGET_FILE:stalled_share>")
else()
  list(APPEND LAB_ENVIRONMENT "LAB_STALLED_SHARE=none")
endif()
add_test(NAME Lab.SharesLoseNoEntryAndTakeOverACrashedLock
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/lab_share.sh $<TARGET_FILE:ranking_register>
    $<TARGET_FILE:wakumoko> 3)
set_tests_properties(Lab.SharesLoseNoEntryAndTakeOverACrashedLock PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 900 ENVIRONMENT "${LAB_ENVIRONMENT}")
