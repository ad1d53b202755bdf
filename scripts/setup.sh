# SPDX-License-Identifier: GPL-3.0-or-later
# Shared set-up of scripts/run and scripts/test: installs the Debian packages
# that are missing (apt-get update once, only when something is missing), then
# configures and builds through ccache. Sourced, not run.

set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The compiler cache lives outside the clone (~/.cache/ccache unless
# CCACHE_DIR says otherwise), so a fresh clone builds from it too. Paths are
# hashed relative to the clone, so that clones in other folders hit alike.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR=1

# What building and running the game needs (scripts/run).
RUN_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-svg-dev qt6-base-dev-tools qt6-l10n-tools
    libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
    libzip-dev libpugixml-dev libicu-dev libcanberra-dev libasound2-dev sound-theme-freedesktop
    fonts-ipafont-gothic fonts-ipafont-mincho fonts-monapo fonts-klee
    fonts-motoya-l-maruberi fonts-seto fonts-noto-cjk
)

# What the tests, benchmarks, fuzzing and package checks need besides
# (scripts/test). One package a line, so that additions merge cleanly.
TEST_PACKAGES=(
    libgtest-dev
    libbenchmark-dev
    clang-14
    libclang-rt-14-dev
    # bench/menu_bench watches the program's first frame on the X server
    libxcb1-dev
    libxcb-damage0-dev
    python3-openpyxl
    xvfb
    imagemagick
    desktop-file-utils
    appstream
    man-db
    dpkg-dev
    lintian
    x11-utils
    xdotool
    dbus-x11
    at-spi2-core
    python3-pyatspi
    # Japanese typed through ibus (tests/ime/ibus_session.sh)
    ibus
    ibus-anthy
    dbus-daemon
    # The screens under a Japanese locale and under GTK's dark theme
    locales
    qt6-gtk-platformtheme
    # Wayland sessions under weston's headless compositor, with and without XWayland
    weston
    xwayland
    qt6-wayland
    # The Debian package's file list (cpack)
    file
    # Access control lists on shared folders
    acl
    # Formulas over the ranking cells, recalculated by the spreadsheet applications
    gnumeric
    libreoffice-calc-nogui
    # A computer lab's shares on this machine: sshfs and Samba through FUSE,
    # computers as namespaces
    openssh-server
    openssh-client
    sshfs
    samba
    smbnetfs
    smbclient
    fuse3
    iproute2
    util-linux
    # Slowed writes in the lab's fault scenarios
    strace
)

# install_missing_packages PACKAGE...
install_missing_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The screens are checked under a Japanese locale, the one the players use:
# fontconfig names the faces differently there.
generate_japanese_locale() {
    locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
}

# configure BUILD_DIR CMAKE_ARGUMENT...: configures through ccache, keeping
# cmake's output in BUILD_DIR/configure.log, which is printed if it fails.
configure() {
    local dir="$1"
    shift
    mkdir -p "$dir"
    if ! cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@" >"$dir/configure.log" 2>&1; then
        echo "Configuring $dir failed; its log, $dir/configure.log:" >&2
        cat "$dir/configure.log" >&2
        return 1
    fi
}

# configure_and_build BUILD_DIR CMAKE_ARGUMENT...
configure_and_build() {
    configure "$@"
    cmake --build "$1"
}

# ccache_counts: "hits misses" so far, to tell how much a build took from the cache.
ccache_counts() {
    { ccache --print-stats 2>/dev/null || true; } | awk '
        $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
        $1 == "cache_miss" { misses += $2 }
        END { print hits + 0, misses + 0 }'
}

# Stages that report how long they took:
#   stage NAME; ...commands...; stage_done
# A stage whose name starts with "build" also reports how many compilations
# the cache answered. A stage that fails is named with its time when the
# script exits.
STAGE=""
STAGE_START=0
STAGE_CACHE=""
STAGE_TIMES="" # a file that collects the stage lines too, if set

_duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

stage() {
    STAGE="$1"
    STAGE_START=$SECONDS
    STAGE_CACHE="$(ccache_counts)"
    echo "==> $STAGE"
}

# stage_done [quiet]: quiet only adds the line to STAGE_TIMES.
stage_done() {
    local took=$((SECONDS - STAGE_START)) cache="" line h0 m0 h1 m1
    read -r h0 m0 <<<"$STAGE_CACHE"
    read -r h1 m1 <<<"$(ccache_counts)"
    # The cache is shared: another build running meanwhile counts here too.
    [[ "$STAGE" == build* ]] && cache=" (ccache: $((h1 - h0)) hits, $((m1 - m0)) misses)"
    line="$(printf '%-40s %s%s' "$STAGE" "$(_duration $took)" "$cache")"
    [ -z "$STAGE_TIMES" ] || echo "$line" >>"$STAGE_TIMES"
    [ "${1:-}" = quiet ] || echo "<== $line"
    STAGE=""
}

_stage_failed() {
    local rc=$?
    [ -n "$STAGE" ] && [ "$rc" -ne 0 ] &&
        echo "==> $STAGE failed after $(_duration $((SECONDS - STAGE_START)))" >&2
    return $rc
}
trap _stage_failed EXIT
