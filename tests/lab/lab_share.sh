#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A computer lab on one machine: a share served on 127.0.0.1 (sshd + sshfs, smbd + smbnetfs),
# mounted once per computer, and copies of the game registering on every computer at once.
# Each computer is a namespace with a host name of its own; in the "one-image" cases they all
# see one machine-id, each with a boot id of its own, as computers cloned from one disk image.
#
#   lab_share.sh RANKING_REGISTER WAKUMOKO ROUNDS [SHARE...]
#     SHARE: sshfs (default options), sshfs-nocache (cache=no), smb (smbnetfs)
#
# Per share and id case: 6 copies (two per computer) register in each round at the same time,
# then the round's entries must all be in the workbook. Then a computer crashes holding the
# lock, and the next registration must take it over in time. Prints one line of figures per
# case; fails on any entry reported saved and missing, any failed registration, any file left
# beside the workbook, or a registration that waits for good. Needs root, FUSE and the server
# programs: exits 77 (skipped) without them unless WAKUMOKO_REQUIRE_TOOLS=1.
set -u
REGISTER=$1 WAKUMOKO=$2 ROUNDS=$3
shift 3
SHARES=("$@")
[ ${#SHARES[@]} -gt 0 ] || SHARES=(sshfs-nocache sshfs smb)

skip() {
    echo "SKIPPED: $*"
    [ "${WAKUMOKO_REQUIRE_TOOLS:-0}" = 1 ] && exit 1
    exit 77
}

if [ -z "${LAB_INSIDE:-}" ]; then
    [ "$(id -u)" -eq 0 ] || skip "needs root for namespaces and mounts"
    [ -c /dev/fuse ] || skip "no /dev/fuse"
    for tool in unshare ip sshd sshfs ssh-keygen smbd smbnetfs fusermount3 timeout; do
        command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || skip "$tool is not installed"
    done
    # A network of its own: the servers' ports are nobody else's.
    exec env LAB_INSIDE=1 unshare --net --mount --uts --fork bash "$0" "$REGISTER" "$WAKUMOKO" \
        "$ROUNDS" "${SHARES[@]}"
fi

export PATH="$PATH:/usr/sbin:/sbin"
ip link set lo up
mount --make-rprivate /
W=$(mktemp -d /tmp/wakumoko-lab.XXXXXX)
mount -t tmpfs tmpfs "$W"
PIDS=()
cleanup() {
    local status=$?
    for m in "$W"/pc*; do fusermount3 -uz "$m" 2>/dev/null; done
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done
    umount -l "$W" 2>/dev/null
    rmdir "$W" 2>/dev/null
    exit "$status"
}
trap cleanup EXIT
FAILED=0
fail() {
    echo "FAIL: $*"
    FAILED=1
}

BOOK=
mkdir -p "$W/share" "$W/run"
chmod 2775 "$W/share"

# --- sshd on 127.0.0.1 ---------------------------------------------------------------------
start_sshd() {
    ssh-keygen -q -t ed25519 -N '' -f "$W/hostkey"
    ssh-keygen -q -t ed25519 -N '' -f "$W/id"
    cp "$W/id.pub" "$W/authorized_keys"
    mkdir -p /run/sshd
    cat >"$W/sshd_config" <<EOF
ListenAddress 127.0.0.1:22
HostKey $W/hostkey
PidFile $W/sshd.pid
AuthorizedKeysFile $W/authorized_keys
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
Subsystem sftp internal-sftp -u 0002
EOF
    /usr/sbin/sshd -D -f "$W/sshd_config" -E "$W/sshd.log" &
    PIDS+=($!)
    for _ in $(seq 50); do
        ssh -q -i "$W/id" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
            -o BatchMode=yes root@127.0.0.1 true 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

mount_sshfs() { # mountpoint options
    mkdir -p "$1"
    sshfs "root@127.0.0.1:$W/share" "$1" -o "IdentityFile=$W/id,StrictHostKeyChecking=no" \
        -o "UserKnownHostsFile=/dev/null,BatchMode=yes${2:+,$2}"
}

# --- smbd on 127.0.0.1, smbnetfs per computer -----------------------------------------------
start_smbd() {
    mkdir -p "$W/smb"/{run,lock,state,cache,private,ncalrpc}
    cat >"$W/smb.conf" <<EOF
[global]
  server role = standalone server
  interfaces = lo
  bind interfaces only = yes
  map to guest = Bad User
  pid directory = $W/smb/run
  lock directory = $W/smb/lock
  state directory = $W/smb/state
  cache directory = $W/smb/cache
  private dir = $W/smb/private
  ncalrpc dir = $W/smb/ncalrpc
  log file = $W/smb/log
  load printers = no
  disable spoolss = yes
[lab]
  path = $W/share
  read only = no
  guest ok = yes
  force user = root
EOF
    # In a session of its own: at its end smbd signals its whole process group, which must not
    # reach the harness or whatever started it.
    setsid smbd --foreground --no-process-group -s "$W/smb.conf" &
    PIDS+=($!)
    for _ in $(seq 50); do
        (exec 3<>/dev/tcp/127.0.0.1/445) 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

mount_smbnetfs() { # mountpoint
    local home=$1.home
    mkdir -p "$1" "$home/.smb"
    printf '[global]\n  client min protocol = SMB2\n' >"$home/.smb/smb.conf"
    printf 'auth "guest" ""\nsmb_query_browsers false\nsmb_timeout 5000\n' \
        >"$home/.smb/smbnetfs.conf"
    HOME=$home smbnetfs "$1" -o allow_other 2>"$home/log" || HOME=$home smbnetfs "$1" 2>>"$home/log"
    for _ in $(seq 50); do
        [ -d "$1/127.0.0.1/lab" ] && return 0
        sleep 0.2
    done
    return 1
}

# --- one computer of the lab ------------------------------------------------------------------
# Runs a command as computer N: its own host name, and in the one-image case the machine-id all
# share and a boot id of its own.
as_computer() { # n idcase command...
    local n=$1 ids=$2
    shift 2
    unshare --uts --mount bash -c '
        hostname "$1"
        if [ "$2" = one-image ]; then
            echo 0123456789abcdef0123456789abcdef >"$3/machine-id"
            printf "00000000-0000-0000-0000-00000000000%s\n" "${1#pc}" >"$3/boot-$1"
            mount --bind "$3/machine-id" /etc/machine-id 2>/dev/null
            mount --bind "$3/boot-$1" /proc/sys/kernel/random/boot_id 2>/dev/null
        fi
        shift 3
        exec "$@"' sh "pc$n" "$ids" "$W/run" "$@"
}

# Files beside the workbook other than the lock's released mark (a lock the share would not let
# its holder delete, which the next copy takes over at once).
leftovers() {
    (
        cd "$W/share" || exit
        for f in $(ls -A); do
            [ "$f" = "$BOOK" ] && continue
            # The FUSE layer's own: a file replaced while the mount still had it open is kept
            # under this name until the mount lets go of it. Counted, not the game's.
            [[ "$f" == .fuse_hidden* ]] && continue
            [ "$f" = "$BOOK.lock" ] && [ "$(cat "$f")" = "$(printf 'WAKUMOKO-LOCK\nreleased')" ] && continue
            echo "$f"
        done
    )
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One registration: "<exit> <ms>" on stdout, its messages in $W/run/<tag>.err.
register() { # n idcase book corner name score tag
    local start end code
    start=$(now_ms)
    as_computer "$1" "$2" timeout 300 "$REGISTER" "$3" "$4" "$5" "$6" 2>"$W/run/$7.err" >/dev/null
    code=$?
    end=$(now_ms)
    echo "$code $((end - start))"
}

run_case() { # share idcase
    local share=$1 ids=$2 corners=(mole renda slot)
    # A workbook of its own per case: one deleted behind the shares' backs would stay in their
    # caches.
    BOOK="ランキング-$share-$ids.xlsx"
    rm -f "$W/share"/* "$W/share"/.~lock* "$W/share"/.fuse_hidden* "$W/run"/*.res "$W/run"/*.err
    local saved=0 failed=0 lost=0 times=()
    for round in $(seq "$ROUNDS"); do
        local copies=()
        for p in 0 1 2 3 4 5; do
            local n=$((p / 2 + 1)) corner=${corners[$((p % 3))]}
            local name="p$p-r$round" score=$((round * 10 + p))
            (register "$n" "$ids" "$(book_on "$share" "$n")" "$corner" "$name" "$score" \
                "$name" >"$W/run/$name.res") &
            copies+=($!)
        done
        wait "${copies[@]}"
        local table
        table=$("$WAKUMOKO" --ranking "$W/share/$BOOK" --print-ranking 2>&1)
        for p in 0 1 2 3 4 5; do
            local name="p$p-r$round" code ms
            read -r code ms <"$W/run/$name.res"
            times+=("$ms")
            if [ "$code" = 0 ]; then
                saved=$((saved + 1))
                grep -q -- "$name" <<<"$table" || {
                    lost=$((lost + 1))
                    fail "$share/$ids: $name was reported saved and is missing"
                }
            else
                failed=$((failed + 1))
                fail "$share/$ids: $name failed ($code): $(tr '\n' ' ' <"$W/run/$name.err")"
            fi
        done
    done
    local left
    left=$(leftovers)
    [ -z "$left" ] && left=none || fail "$share/$ids: left beside the workbook: $left"

    # A computer crashes holding the lock: a lock that never changes again.
    printf 'WAKUMOKO-LOCK\ntoken=%032d\nhost=pc9\nboot=x\npidns=x\npid=1\nuser=crashed\n' 0 \
        >"$W/share/$BOOK.lock"
    local code ms
    read -r code ms < <(register 1 "$ids" "$(book_on "$share" 1)" mole after-crash 1 crash)
    [ "$code" = 0 ] || fail "$share/$ids: the crashed computer's lock was not taken over: $(cat "$W/run/crash.err")"
    [ "$ms" -le 20000 ] || fail "$share/$ids: the crashed computer's lock blocked for $ms ms"
    [ -z "$(leftovers)" ] || fail "$share/$ids: left after the take-over: $(leftovers)"

    # The teacher opens the workbook in LibreOffice, which writes its owner file beside it: a
    # registration is held back as busy, naming who has it open, and the workbook stays as is.
    local before teacher=held
    before=$(md5sum <"$W/share/$BOOK")
    printf ',先生,teacher-pc,14.12.2026 10:00,file:///home/sensei/.config/libreoffice/4;' \
        >"$W/share/.~lock.$BOOK#"
    read -r code _ < <(register 2 "$ids" "$(book_on "$share" 2)" mole while-open 1 teacher)
    if [ "$code" = 0 ] || ! grep -q '先生（teacher-pc）' "$W/run/teacher.err" ||
        [ "$(md5sum <"$W/share/$BOOK")" != "$before" ]; then
        teacher=replaced
        fail "$share/$ids: a workbook open in LibreOffice was replaced: $(cat "$W/run/teacher.err")"
    fi
    rm -f "$W/share/.~lock.$BOOK#"

    local hidden
    hidden=$(cd "$W/share" && ls -A | grep -c '^\.fuse_hidden')

    local sorted median worst
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    median=$(sed -n "$(((${#times[@]} + 1) / 2))p" <<<"$sorted")
    worst=$(tail -n 1 <<<"$sorted")
    printf '%-14s %-9s saved %4d  failed %3d  lost %d  median %5d ms  worst %6d ms  crashed lock %5d ms  left %s (FUSE hidden %s)  open in LibreOffice: %s\n' \
        "$share" "$ids" "$saved" "$failed" "$lost" "$median" "$worst" "$ms" "$left" "$hidden" "$teacher"
}

book_on() { # share n
    case $1 in
    smb) echo "$W/pc$2/127.0.0.1/lab/$BOOK" ;;
    *) echo "$W/pc$2/$BOOK" ;;
    esac
}

SSHD_UP=0 SMBD_UP=0
for share in "${SHARES[@]}"; do
    for n in 1 2 3; do fusermount3 -uz "$W/pc$n" 2>/dev/null; done
    case $share in
    sshfs | sshfs-nocache)
        [ $SSHD_UP = 1 ] || { start_sshd || skip "sshd did not start: $(cat "$W/sshd.log")"; SSHD_UP=1; }
        opts=
        [ "$share" = sshfs-nocache ] && opts=cache=no
        for n in 1 2 3; do mount_sshfs "$W/pc$n" "$opts" || skip "sshfs did not mount"; done
        ;;
    smb)
        [ $SMBD_UP = 1 ] || { start_smbd || skip "smbd did not start: $(tail -5 "$W/smb/log" 2>/dev/null)"; SMBD_UP=1; }
        for n in 1 2 3; do
            mount_smbnetfs "$W/pc$n" || skip "smbnetfs did not mount: $(cat "$W/pc$n.home/log")"
        done
        ;;
    esac
    for ids in own one-image; do
        run_case "$share" "$ids"
    done
done
exit $FAILED
