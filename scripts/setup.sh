# SPDX-License-Identifier: GPL-3.0-or-later
# Shared set-up of scripts/run and scripts/test: installs the Debian packages
# that are missing (apt-get update once, only when something is missing), then
# configures and builds. Sourced, not run.

set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${WAKUMOKO_BUILD:-$ROOT/build}"

# What building and running the game needs (scripts/run).
RUN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev qt6-base-dev-tools qt6-l10n-tools
    libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
    libzip-dev libpugixml-dev libicu-dev libcanberra-dev sound-theme-freedesktop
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

configure_and_build() {
    local extra=("$@")
    cmake -S "$ROOT" -B "$BUILD" -G Ninja "${extra[@]}" >/dev/null
    cmake --build "$BUILD"
}
