#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A computer lab on one machine, set up the way the teacher's page (docs/lab.md) says: the
# group, the folder, the Samba share block, the per-pupil smbnetfs and sshfs mounts and the
# settings file are the page's own blocks between its <!-- lab:NAME --> markers, run as written
# (only the example account and password are replaced), so the page cannot drift from what is
# tested. The server is "labserver" on 127.0.0.1 in a private /etc, /srv and /home: nothing of
# the host's accounts or folders changes. Each computer is a namespace with a host name of its
# own, used by a pupil account of its own (pupil01..pupil03, in the group wakumoko), which finds
# the workbook through /etc/xdg/wakumoko.conf as `wakumoko --print-ranking` reports it. In the
# "one-image" cases the computers all see one machine-id, each with a boot id of its own, as
# computers cloned from one disk image.
#
#   lab_share.sh RANKING_REGISTER WAKUMOKO ROUNDS [SHARE...]
#     SHARE: sshfs (default options), sshfs-nocache (cache=no), smb (smbnetfs)
#
# Per share and id case: 6 copies (two per computer) register in each round at the same time,
# then the round's entries must all be in the workbook. Then a computer crashes holding the
# lock, and the next registration must take it over in time. Last, per share, pupil01's mount
# goes away and a registration must be refused without making a workbook of its own in the empty
# mount point. Before that, per share, the fault scenarios: three slowed saves of a 6 MB
# workbook at once (slow_saves), a holder stopped across the stale time (stopped_holder) and
# pupil01's server stopped while the game saves (stalled_server). Prints one line of figures per case; fails on any entry reported saved and missing, any failed registration, any file left
# beside the workbook, or a registration that waits for good. Needs root, FUSE and the server
# programs: exits 77 (skipped) without them unless WAKUMOKO_REQUIRE_TOOLS=1.
#   LAB_PAGE: the page to take the blocks from (default: docs/lab.md of this tree); its
#   Japanese twin must hold the same commands.
#   LAB_SLOW_SHARES: the shares slow_saves and stopped_holder run on (default: all of the run's).
#   LAB_FILLER_BOOK, LAB_STALLED_SHARE: the filler_book tool and the stalled_share bench
#   (default: beside RANKING_REGISTER, and in the build's bench folder).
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
    for tool in unshare ip sshd sshfs ssh-keygen smbd smbpasswd smbnetfs fusermount3 timeout \
        setpriv useradd chpasswd; do
        command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || skip "$tool is not installed"
    done
    # A network of its own: the servers' ports are nobody else's.
    exec env LAB_INSIDE=1 unshare --net --mount --uts --fork bash "$0" "$REGISTER" "$WAKUMOKO" \
        "$ROUNDS" "${SHARES[@]}"
fi

export PATH="$PATH:/usr/sbin:/sbin"
PAGE=${LAB_PAGE:-$(cd "$(dirname "$0")/../.." && pwd)/docs/lab.md}
[ -r "$PAGE" ] || { echo "FAIL: no lab page at $PAGE"; exit 1; }
ip link set lo up
mount --make-rprivate /
W=$(mktemp -d /tmp/wakumoko-lab.XXXXXX)
mount -t tmpfs tmpfs "$W"
chmod 755 "$W"
MOUNTS=()
PIDS=()
cleanup() {
    local status=$?
    for m in "${MOUNTS[@]}"; do fusermount3 -uz "$m" 2>/dev/null; done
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

# --- the page's blocks --------------------------------------------------------------------------
# The lines between <!-- lab:NAME --> and <!-- /lab:NAME -->, without the code fences.
block() { # name [page]
    sed -n "/^<!-- lab:$1 -->\$/,/^<!-- \/lab:$1 -->\$/p" "${2:-$PAGE}" | sed '1d;$d' | grep -v '^```'
}
# The commands alone: the Japanese page says the same in other comments.
commands() { sed 's/[[:space:]]*# .*$//' | grep -v '^$'; }
for name in server smb.conf smbpasswd smbnetfs mount-cifs sshfs settings; do
    [ -n "$(block "$name")" ] || { echo "FAIL: $PAGE has no lab:$name block"; exit 1; }
    twin=${PAGE%.md}.ja.md
    if [ -r "$twin" ] && [ "$(block "$name" | commands)" != "$(block "$name" "$twin" | commands)" ]; then
        echo "FAIL: lab:$name differs between $PAGE and $twin"
        exit 1
    fi
done

# A private /etc (accounts, hosts, /etc/xdg), /srv and /home: the page's commands run as root
# exactly as written and change nothing outside this lab.
cp -a /etc "$W/etc"
mount --bind "$W/etc" /etc
echo "127.0.0.1 labserver" >>/etc/hosts
mount -t tmpfs tmpfs /srv
mount -t tmpfs tmpfs /home
# FUSE for the pupils, as a desktop system gives it (crw-rw-rw-), whatever this machine's node says.
mknod -m 666 "$W/fuse" c 10 229
mount --bind "$W/fuse" /dev/fuse
PUPILS=(pupil01 pupil02 pupil03)
password() { echo "secret-$1"; }
# The page's example account and password made into pupil $1's.
as_pupil_text() { sed -e "s/pupil01/$1/g" -e "s/PASSWORD/$(password "$1")/g"; }
for u in "${PUPILS[@]}"; do
    # "every pupil without an account yet" and "every pupil who already has one": the first
    # line makes the account, the second is then a no-op.
    block server | as_pupil_text "$u" | bash -e >"$W/server-$u.log" 2>&1 ||
        { echo "FAIL: the page's server block as $u: $(cat "$W/server-$u.log")"; exit 1; }
    echo "$u:$(password "$u")" | chpasswd
done
SHARE=/srv/wakumoko
[ "$(stat -c '%a %G' "$SHARE")" = "2775 wakumoko" ] ||
    { echo "FAIL: the page's folder is $(stat -c '%a %G' "$SHARE")"; exit 1; }

# Runs a command as pupil $1 in their home, as their login would.
as_pupil() { # user command...
    local u=$1
    shift
    setpriv --reuid="$u" --regid="$u" --init-groups \
        env -u XDG_CONFIG_HOME -u XDG_CONFIG_DIRS -u XDG_DATA_HOME -u XDG_RUNTIME_DIR \
        HOME="/home/$u" USER="$u" LOGNAME="$u" "$@"
}

BOOK=
mkdir -p "$W/run"
chmod 777 "$W/run"

# --- sshd on 127.0.0.1 ---------------------------------------------------------------------
start_sshd() {
    ssh-keygen -q -t ed25519 -N '' -f "$W/hostkey"
    ssh-keygen -q -t ed25519 -N '' -f "$W/id"
    cp "$W/id.pub" "$W/authorized_keys"
    # Every pupil logs in as themselves with a key of the lab; the page's sshfs line names
    # only the host.
    for u in "${PUPILS[@]}"; do
        install -d -o "$u" -m 700 "/home/$u/.ssh"
        install -o "$u" -m 600 "$W/id" "/home/$u/.ssh/id_ed25519"
        printf 'Host labserver\n  StrictHostKeyChecking no\n  UserKnownHostsFile /dev/null\n  BatchMode yes\n' \
            >"/home/$u/.ssh/config"
        chown "$u" "/home/$u/.ssh/config"
    done
    mkdir -p /run/sshd
    cat >"$W/sshd_config" <<EOF
ListenAddress 127.0.0.1:22
HostKey $W/hostkey
PidFile $W/sshd.pid
AuthorizedKeysFile $W/authorized_keys
PermitRootLogin no
StrictModes no
UsePAM no
Subsystem sftp internal-sftp -u 0002
EOF
    /usr/sbin/sshd -D -f "$W/sshd_config" -E "$W/sshd.log" &
    PIDS+=($!)
    for _ in $(seq 50); do
        as_pupil pupil01 ssh -q labserver true 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# The page's sshfs block as pupil $1; with "default" its cache=no left out.
mount_sshfs() { # user default|page
    local u=$1 text
    text=$(block sshfs)
    [ "$2" = default ] && text=$(sed 's/,cache=no//' <<<"$text")
    as_pupil "$u" bash -e <<<"$text" >"$W/sshfs-$u.log" 2>&1 || return 1
    MOUNTS+=("/home/$u/wakumoko")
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
  passdb backend = tdbsam:$W/smb/private/passdb.tdb
EOF
    # The page's share, as written.
    block smb.conf >>"$W/smb.conf"
    for u in "${PUPILS[@]}"; do
        printf '%s\n%s\n' "$(password "$u")" "$(password "$u")" |
            smbpasswd -c "$W/smb.conf" -s -a "$u" >/dev/null || return 1
    done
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

# The page's smbnetfs block as pupil $1, with their own name and password.
mount_smbnetfs() { # user
    local u=$1
    block smbnetfs | as_pupil_text "$u" | as_pupil "$u" bash -e >"$W/smbnetfs-$u.log" 2>&1 ||
        return 1
    MOUNTS+=("/home/$u/smb")
    for _ in $(seq 50); do
        as_pupil "$u" test -d "/home/$u/smb/labserver/wakumoko" && return 0
        sleep 0.2
    done
    return 1
}

# The page's settings block, with the path line the page gives for the mount in use; then each
# pupil's `wakumoko --print-ranking` must say that the settings file chose a workbook in their
# home. WORKBOOK[n] is computer n's.
declare -A WORKBOOK
settle_settings() { # share
    local line text u n=0 said
    case $1 in
    smb) line=$(block settings | grep -o 'path=[^\]*' | head -1) ;;
    *) line=$(grep -o '^- sshfs[^`]*`path=[^`]*' "$PAGE" | grep -o 'path=.*') ;;
    esac
    text=$(block settings | sed "s|path=[^\\]*|$line|")
    bash -e <<<"$text" || return 1
    for u in "${PUPILS[@]}"; do
        n=$((n + 1))
        said=$(as_pupil "$u" "$WAKUMOKO" --print-ranking 2>&1 >/dev/null)
        WORKBOOK[$n]=$(sed -n 's/^Ranking workbook: //p' <<<"$said")
        grep -q 'in \[ranking\] of /etc/xdg/wakumoko.conf' <<<"$said" &&
            [[ "${WORKBOOK[$n]}" == /home/$u/* ]] ||
            { echo "FAIL: $1: $u's workbook: $said"; return 1; }
    done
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
        cd "$SHARE" || exit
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

# What the next registrations run under (slowly sets it); nothing but the registration itself.
WRAP=()

# One registration: "<exit> <ms>" on stdout, its messages in $W/run/<tag>.err.
register() { # n idcase book corner name score tag
    local start end code
    start=$(now_ms)
    local u=${PUPILS[$1 - 1]}
    as_computer "$1" "$2" setpriv --reuid="$u" --regid="$u" --init-groups env HOME="/home/$u" \
        timeout 300 "${WRAP[@]}" "$REGISTER" "$3" "$4" "$5" "$6" 2>"$W/run/$7.err" >/dev/null
    code=$?
    end=$(now_ms)
    echo "$code $((end - start))"
}

run_case() { # share idcase
    local share=$1 ids=$2 corners=(mole renda slot)
    # A workbook of its own per case: one deleted behind the shares' backs would stay in their
    # caches.
    BOOK="ランキング-$share-$ids.xlsx"
    rm -f "$SHARE"/* "$SHARE"/.~lock* "$SHARE"/.fuse_hidden* "$W/run"/*.res "$W/run"/*.err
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
        table=$("$WAKUMOKO" --ranking "$SHARE/$BOOK" --print-ranking 2>/dev/null)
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
    # Whoever saved last, the workbook stays the group's to read and write.
    local mode
    mode=$(stat -c '%a %G' "$SHARE/$BOOK")
    [ "$mode" = "664 wakumoko" ] || fail "$share/$ids: the workbook is $mode after the pupils' saves"
    local left
    left=$(leftovers)
    [ -z "$left" ] && left=none || fail "$share/$ids: left beside the workbook: $left"

    # A computer crashes holding the lock: a lock that never changes again.
    # Another pupil's, as the share would have written it.
    printf 'WAKUMOKO-LOCK\ntoken=%032d\nhost=pc9\nboot=x\npidns=x\npid=1\nuser=pupil03\n' 0 \
        >"$SHARE/$BOOK.lock"
    chown pupil03:wakumoko "$SHARE/$BOOK.lock" && chmod 664 "$SHARE/$BOOK.lock"
    local code ms
    read -r code ms < <(register 1 "$ids" "$(book_on "$share" 1)" mole after-crash 1 crash)
    [ "$code" = 0 ] || fail "$share/$ids: the crashed computer's lock was not taken over: $(cat "$W/run/crash.err")"
    [ "$ms" -le 20000 ] || fail "$share/$ids: the crashed computer's lock blocked for $ms ms"
    [ -z "$(leftovers)" ] || fail "$share/$ids: left after the take-over: $(leftovers)"

    # The teacher opens the workbook in LibreOffice, which writes its owner file beside it: a
    # registration is held back as busy, naming who has it open, and the workbook stays as is.
    local before teacher=held
    before=$(md5sum <"$SHARE/$BOOK")
    printf ',先生,teacher-pc,14.12.2026 10:00,file:///home/sensei/.config/libreoffice/4;' \
        >"$SHARE/.~lock.$BOOK#"
    read -r code _ < <(register 2 "$ids" "$(book_on "$share" 2)" mole while-open 1 teacher)
    if [ "$code" = 0 ] || ! grep -q '先生（teacher-pc）' "$W/run/teacher.err" ||
        [ "$(md5sum <"$SHARE/$BOOK")" != "$before" ]; then
        teacher=replaced
        fail "$share/$ids: a workbook open in LibreOffice was replaced: $(cat "$W/run/teacher.err")"
    fi
    rm -f "$SHARE/.~lock.$BOOK#"

    local hidden
    hidden=$(cd "$SHARE" && ls -A | grep -c '^\.fuse_hidden')

    local sorted median worst
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    median=$(sed -n "$(((${#times[@]} + 1) / 2))p" <<<"$sorted")
    worst=$(tail -n 1 <<<"$sorted")
    printf '%-14s %-9s saved %4d  failed %3d  lost %d  median %5d ms  worst %6d ms  crashed lock %5d ms  left %s (FUSE hidden %s)  open in LibreOffice: %s\n' \
        "$share" "$ids" "$saved" "$failed" "$lost" "$median" "$worst" "$ms" "$left" "$hidden" "$teacher"
}

# Computer n's way to this case's workbook: the folder its settings file gave, a workbook of
# the case's own.
book_on() { # share n
    echo "$(dirname "${WORKBOOK[$2]}")/$BOOK"
}

# A pupil's share comes unmounted (smbnetfs not started at login, the network gone): the
# registration must fail and leave no workbook of its own in the empty mount point, where
# the next saves would go instead of the lab's.
unmounted() { # share
    local book code
    BOOK="ランキング-$1-unmounted.xlsx"
    book=$(book_on "$1" 1)
    fusermount3 -uz "${MOUNTS[0]}"
    read -r code _ < <(register 1 own "$book" mole unmounted 1 unmounted)
    if [ "$code" = 0 ] || [ -e "$book" ]; then
        # Until the store tells a missing folder or an unmounted share from a new workbook.
        fail "$1: with the share unmounted the registration exited $code and $( [ -e "$book" ] && echo "made a workbook of its own in the mount point" || echo "made none"): $(tr '\n' ' ' <"$W/run/unmounted.err")"
    else
        printf '%-14s unmounted saved    0  failed   1  lost 0  (refused, no workbook made)\n' "$1"
    fi
}

# --- faults: slow saves, a stopped holder, a stopped server ------------------------------------
FILLER=${LAB_FILLER_BOOK:-$(dirname "$REGISTER")/filler_book}
STALLED=${LAB_STALLED_SHARE:-$(dirname "$REGISTER")/../bench/stalled_share}
# The shares the two slow scenarios (slow_saves, stopped_holder: about 100 s a share) run on:
# all of this run's unless LAB_SLOW_SHARES names some ("none" for none). stalled_server runs on
# every share.
SLOW_SHARES=${LAB_SLOW_SHARES:-${SHARES[*]}}

# Runs a registration with every write it makes slowed by 20 ms: a 6 MB workbook takes about
# 800 writes, and its save far longer than a lock's stale time.
slowly() { # register's arguments...
    local WRAP=(strace -f -qq -o /dev/null -e trace=pwrite64 -e inject=pwrite64:delay_exit=20000)
    register "$@"
}

# A case's workbook of 6 MB, made once by filler_book and put on the share as a pupil's save
# would leave it.
big_book() { # share case
    BOOK="ランキング-$1-$2.xlsx"
    rm -f "$SHARE"/* "$SHARE"/.~lock* "$SHARE"/.fuse_hidden*
    [ -s "$W/big.xlsx" ] || "$FILLER" "$W/big.xlsx" 6 >/dev/null || return 1
    install -o pupil01 -g wakumoko -m 664 "$W/big.xlsx" "$SHARE/$BOOK"
}

# Watches the case's lock from the server's side, every 50 ms, until unwatch_lock: a token
# replaced by another in the same file (same inode) while the process that wrote the first is
# still running is a take-over from a live holder. A released lock is deleted (renamed aside
# by FUSE) or turned into the released mark, which has no token, so handing over never counts.
# One line per take-over in $W/run/takeovers.
watch_lock() {
    rm -f "$W/run/unwatch"
    : >"$W/run/takeovers"
    (
        last_ino= last_token= last_pid=
        while [ ! -e "$W/run/unwatch" ]; do
            text=$(cat "$SHARE/$BOOK.lock" 2>/dev/null)
            ino=$(stat -c %i "$SHARE/$BOOK.lock" 2>/dev/null)
            token=$(sed -n 's/^token=//p' <<<"$text")
            # Caught between the truncation and the write of a rewrite in place: no change yet.
            if [ -z "$text" ] && [ -n "$ino" ] && [ "$ino" = "$last_ino" ]; then
                sleep 0.05
                continue
            fi
            if [ -n "$ino" ] && [ "$ino" = "$last_ino" ] && [ -n "$token" ] &&
                [ -n "$last_token" ] && [ "$token" != "$last_token" ] &&
                kill -0 "$last_pid" 2>/dev/null; then
                echo "pid $(sed -n 's/^pid=//p' <<<"$text") took the lock from live pid $last_pid" \
                    >>"$W/run/takeovers"
            fi
            last_ino=$ino last_token=$token last_pid=$(sed -n 's/^pid=//p' <<<"$text")
            sleep 0.05
        done
    ) &
    WATCHER=$!
}
unwatch_lock() {
    touch "$W/run/unwatch"
    wait "$WATCHER"
    wc -l <"$W/run/takeovers"
}

# Whether the case's workbook holds an entry of this name.
in_book() { # name
    "$WAKUMOKO" --ranking "$SHARE/$BOOK" --print-ranking 2>/dev/null | grep -q -- "$1"
}

# Three pupils register at once on a 6 MB workbook, every write slowed: each save outlasts the
# stale time, yet the heartbeat keeps its lock, so all three are saved one after the other and
# no lock is taken over from a live holder.
slow_saves() { # share
    local share=$1 n code ms saved=0 failed=0 lost=0 times=() copies=() takeovers
    big_book "$share" slow || { fail "$share: no 6 MB workbook"; return; }
    watch_lock
    for n in 1 2 3; do
        (slowly "$n" own "$(book_on "$share" "$n")" mole "slow$n" $((60 + n)) "slow$n" \
            >"$W/run/slow$n.res") &
        copies+=($!)
    done
    wait "${copies[@]}"
    takeovers=$(unwatch_lock)
    for n in 1 2 3; do
        read -r code ms <"$W/run/slow$n.res"
        times+=("$ms")
        if [ "$code" = 0 ]; then
            saved=$((saved + 1))
            in_book "slow$n" || { lost=$((lost + 1)); fail "$share: slow$n was reported saved and is missing"; }
        else
            failed=$((failed + 1))
            fail "$share: slow$n failed ($code): $(tr '\n' ' ' <"$W/run/slow$n.err")"
        fi
    done
    [ "$takeovers" = 0 ] || fail "$share: a lock was taken over from a live holder: $(cat "$W/run/takeovers")"
    printf '%-14s slow-saves saved %4d  failed %3d  lost %d  taken from live %d  saves %s ms (6 MB, writes +20 ms)\n' \
        "$share" "$saved" "$failed" "$lost" "$takeovers" "$(printf '%s\n' "${times[@]}" | sort -n | paste -sd/)"
}

# pupil01's registration is stopped (SIGSTOP) while it holds the lock, for 15 s, longer than the
# stale time; meanwhile pupil02 registers and must take the lock over and save. Resumed, the
# stopped copy must not replace the workbook with its own stale reading: it saves its entry on
# top of pupil02's, or fails; never reports saved with either entry missing.
stopped_holder() { # share
    local share=$1 holder taker pid= stopped code ms tcode tms outcome takeovers
    local comm
    big_book "$share" stopped || { fail "$share: no 6 MB workbook"; return; }
    comm=$(basename "$REGISTER" | cut -c1-15)
    watch_lock
    (slowly 1 own "$(book_on "$share" 1)" mole held 71 held >"$W/run/held.res") &
    holder=$!
    for _ in $(seq 600); do
        pid=$(sed -n 's/^pid=//p' "$SHARE/$BOOK.lock" 2>/dev/null)
        [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$comm" ] && break
        pid=
        sleep 0.1
    done
    if [ -z "$pid" ]; then
        fail "$share: the slowed registration never held the lock"
        wait "$holder"
        unwatch_lock >/dev/null
        return
    fi
    kill -STOP "$pid"
    stopped=$(now_ms)
    (register 2 own "$(book_on "$share" 2)" mole taker 72 taker >"$W/run/taker.res") &
    taker=$!
    while [ $(($(now_ms) - stopped)) -lt 15000 ]; do sleep 0.1; done
    kill -CONT "$pid"
    wait "$holder" "$taker"
    takeovers=$(unwatch_lock)
    read -r code ms <"$W/run/held.res"
    read -r tcode tms <"$W/run/taker.res"
    local has_held=no has_taker=no
    in_book held && has_held=yes
    in_book taker && has_taker=yes
    outcome="stopped holder exit $code after $ms ms (entry in workbook: $has_held), taker exit $tcode after $tms ms (entry: $has_taker), lock taken over $takeovers time(s)"
    [ "$tcode" = 0 ] || fail "$share: the registration beside a stopped holder failed: $(tr '\n' ' ' <"$W/run/taker.err")"
    [ "$tcode" != 0 ] || [ $has_taker = yes ] || fail "$share: the taker's entry is missing: $outcome"
    [ "$code" != 0 ] || [ $has_held = yes ] || fail "$share: the resumed holder exited 0 without its entry: $outcome"
    [ "$code" = 0 ] || [ "$code" = 1 ] || fail "$share: the resumed holder exited $code: $(tr '\n' ' ' <"$W/run/held.err")"
    printf '%-14s stopped-holder %s%s\n' "$share" "$outcome" \
        "$([ "$code" = 1 ] && echo ": $(head -1 "$W/run/held.err")")"
}

# pupil01's server (the sshd or smbd processes serving their mount) stops for 7 s while the
# game opens a workbook and registers an entry: the work waits on the share, the window must
# not. stalled_share prints the longest gap between the ticks of a 10 ms timer on the
# interface thread.
stalled_server() { # share
    local share=$1 servers pid bench said stopped
    [ -x "$STALLED" ] || { printf '%-14s stalled-server not run: no %s (WAKUMOKO_BENCH=OFF)\n' "$share" "$STALLED"; return; }
    BOOK="ランキング-$share-stalled.xlsx"
    case $share in
    smb) servers=$(pgrep -u pupil01 -x smbd) ;;
    *) servers=$(pgrep -u pupil01 -x sshd) ;;
    esac
    [ -n "$servers" ] || { fail "$share: no server process of pupil01's mount"; return; }
    for pid in $servers; do kill -STOP "$pid"; done
    stopped=$(now_ms)
    local u=pupil01
    as_computer 1 own setpriv --reuid="$u" --regid="$u" --init-groups env HOME="/home/$u" \
        timeout 120 "$STALLED" "$(book_on "$share" 1)" stalled 40 >"$W/run/stalled.out" 2>"$W/run/stalled.err" &
    bench=$!
    while [ $(($(now_ms) - stopped)) -lt 7000 ]; do sleep 0.1; done
    for pid in $servers; do kill -CONT "$pid"; done
    wait "$bench" || fail "$share: with the server stopped the registration failed: $(cat "$W/run/stalled.out" "$W/run/stalled.err" | tr '\n' ' ')"
    said=$(cat "$W/run/stalled.out")
    local gap
    gap=$(grep -o 'longest gap between 10 ms ticks [0-9]*' <<<"$said" | grep -o '[0-9]*$')
    [ -n "$gap" ] && [ "$gap" -lt 1000 ] || fail "$share: the window waited on the stopped server: $said"
    printf '%-14s stalled-server server stopped 7000 ms: %s\n' "$share" "$said"
}

SSHD_UP=0 SMBD_UP=0
for share in "${SHARES[@]}"; do
    for m in "${MOUNTS[@]}"; do fusermount3 -uz "$m" 2>/dev/null; done
    MOUNTS=()
    case $share in
    sshfs | sshfs-nocache)
        [ $SSHD_UP = 1 ] || { start_sshd || skip "sshd did not start: $(cat "$W/sshd.log")"; SSHD_UP=1; }
        opts=default
        [ "$share" = sshfs-nocache ] && opts=page
        for u in "${PUPILS[@]}"; do
            mount_sshfs "$u" "$opts" || skip "sshfs did not mount: $(cat "$W/sshfs-$u.log")"
        done
        ;;
    smb)
        [ $SMBD_UP = 1 ] || { start_smbd || skip "smbd did not start: $(tail -5 "$W/smb/log" 2>/dev/null)"; SMBD_UP=1; }
        for u in "${PUPILS[@]}"; do
            mount_smbnetfs "$u" || skip "smbnetfs did not mount: $(cat "$W/smbnetfs-$u.log")"
        done
        ;;
    esac
    settle_settings "$share" || { FAILED=1; continue; }
    for ids in own one-image; do
        run_case "$share" "$ids"
    done
    if [[ " $SLOW_SHARES " == *" $share "* ]]; then
        slow_saves "$share"
        stopped_holder "$share"
    fi
    stalled_server "$share"
    unmounted "$share"
done
exit $FAILED
