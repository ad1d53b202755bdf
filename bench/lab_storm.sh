#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The lab storm: the lab harness of tests/lab with 20 rounds of six copies registering at once
# on every share (sshfs with default options and with cache=no, Samba through smbnetfs), for
# computers with their own ids and for computers cloned from one image. One line of figures
# per case: registrations saved / failed / lost, median and worst time per registration, how
# long a crashed computer's lock blocked the next registration, and what a workbook open in
# LibreOffice did to a registration.
#   bench/lab_storm.sh [BUILD_DIR] (as root; ROUNDS=N to change the rounds)
BUILD=${1:-$(dirname "$0")/../build}
exec bash "$(dirname "$0")/../tests/lab/lab_share.sh" "$BUILD/tests/ranking_register" \
    "$BUILD/wakumoko" "${ROUNDS:-20}" sshfs sshfs-nocache smb
