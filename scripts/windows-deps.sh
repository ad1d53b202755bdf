# SPDX-License-Identifier: GPL-3.0-or-later
# The libraries the Windows build links, cross-built with MinGW-w64 once into
# a cache outside the clone: Qt 6 base, libzip and pugixml from Debian's own
# source packages, beside zlib and the compiler's runtime from Debian's MinGW
# packages. Sourced, not run: windows_deps installs what is missing, builds
# on a cache miss and sets WINDOWS_PREFIX.
#
#   ${WAKUMOKO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-~/.cache}/wakumoko-windows}/<key>/prefix
#
# The key names the source versions and the compiler, and ends with a hash of
# everything else the build depends on (package versions, the toolchain file,
# the options below, the patches). A build goes into <key>.partial and is
# renamed to <key> only when complete; an interrupted build goes on from the
# last library it finished. WAKUMOKO_WINDOWS_JOBS sets the parallel jobs (2).

set -euo pipefail

WINDOWS_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WINDOWS_PACKAGING="$WINDOWS_ROOT/packaging/windows"
WINDOWS_TOOLCHAIN="$WINDOWS_PACKAGING/mingw-w64-x86_64.cmake"
WINDOWS_TRIPLE=x86_64-w64-mingw32
WINDOWS_JOBS="${WAKUMOKO_WINDOWS_JOBS:-2}"
WINDOWS_CACHE="${WAKUMOKO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wakumoko-windows}"
WINDOWS_PREFIX=""

# Raised by hand when the steps below change in a way the hash cannot see.
WINDOWS_RECIPE=1

# The cross compiler, Wine to run what it builds, and the host's Qt, whose
# tools the cross-built Qt uses.
WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix
    mingw-w64-tools
    libz-mingw-w64-dev
    wine
    wine64
    xvfb
    dpkg-dev
    cmake
    ninja-build
    perl
    pkg-config
    qt6-base-dev
    qt6-base-dev-tools
)

# Packages whose versions go into the hash besides the sources'.
WINDOWS_KEY_PACKAGES=(
    g++-mingw-w64-x86-64-posix
    gcc-mingw-w64-x86-64-posix-runtime
    mingw-w64-x86-64-dev
    libz-mingw-w64-dev
    qt6-base-dev-tools
    cmake
)

# Qt: shared, Release; the modules the game needs (Core, Gui, Widgets, Test).
# Debian's source has no src/3rdparty/wintab (tablet events) and the
# Direct2D and DirectWrite 3 font engines do not link without each other.
# OpenGL goes through INPUT_opengl: FEATURE_opengl=OFF alone leaves dynamic
# OpenGL on, which the Windows platform plugin then fails to compile.
QTBASE_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF
    -DINPUT_opengl=no
    -DFEATURE_vulkan=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_direct2d=OFF
    -DFEATURE_directwrite3=OFF
    -DFEATURE_testlib=ON
    -DFEATURE_widgets=ON
    -DFEATURE_png=ON
    -DFEATURE_freetype=ON
    -DFEATURE_system_freetype=OFF
    -DFEATURE_harfbuzz=ON
    -DFEATURE_system_harfbuzz=OFF
)

# libzip: a DLL, which the store loads when it first opens a workbook;
# deflate through zlib only.
LIBZIP_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DENABLE_COMMONCRYPTO=OFF
    -DENABLE_GNUTLS=OFF
    -DENABLE_MBEDTLS=OFF
    -DENABLE_OPENSSL=OFF
    -DENABLE_WINDOWS_CRYPTO=OFF
    -DENABLE_BZIP2=OFF
    -DENABLE_LZMA=OFF
    -DENABLE_ZSTD=OFF
    -DBUILD_TOOLS=OFF
    -DBUILD_REGRESS=OFF
    -DBUILD_EXAMPLES=OFF
    -DBUILD_DOC=OFF
)

# pugixml: linked into the program.
PUGIXML_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF
    -DPUGIXML_BUILD_TESTS=OFF
)

# The compiler's runtime, which every program built here needs beside it.
WINDOWS_RUNTIME_DLLS=(
    libgcc_s_seh-1.dll
    libstdc++-6.dll
    libwinpthread-1.dll
    zlib1.dll
)

_windows_sudo=()
[ "$(id -u)" -eq 0 ] || _windows_sudo=(sudo)

_windows_duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# windows_stage NAME; ...; windows_stage_done
_windows_stage_name=""
_windows_stage_start=0
windows_stage() {
    _windows_stage_name="$1"
    _windows_stage_start=$SECONDS
    echo "==> $1"
}
windows_stage_done() {
    printf '<== %-40s %s\n' "$_windows_stage_name" "$(_windows_duration $((SECONDS - _windows_stage_start)))"
    _windows_stage_name=""
}

# Heavy steps give way to everything else on the machine.
_windows_heavy() { nice -n 19 ionice -c3 "$@"; }

_windows_apt() {
    "${_windows_sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=900 "$@"
}

_windows_install_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    echo "Installing: ${missing[*]}"
    _windows_apt update -qq
    _windows_apt install -y -qq --no-install-recommends "${missing[@]}"
}

# Debian's source packages come through deb-src entries that twin the
# machine's Debian entries, in files of their own.
WINDOWS_SOURCES_FILE=/etc/apt/sources.list.d/wakumoko-windows-src

_windows_source_version() {
    # The .dsc apt would fetch names the version: pugixml_1.13-0.2.dsc
    apt-get source --print-uris "$1" 2>/dev/null |
        awk -v p="$1" '$2 ~ "^" p "_.*\\.dsc$" { v = $2; sub("^" p "_", "", v); sub("\\.dsc$", "", v); print v; exit }'
}

_windows_source_entries() {
    [ -n "$(_windows_source_version pugixml)" ] && return 0
    local stanzas lines f
    # deb822 stanzas with "Types: deb" and one-line "deb URI ..." entries.
    stanzas="$(for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] && [ "$f" != "$WINDOWS_SOURCES_FILE.sources" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
            /(^|\n)Types:[ a-z-]*deb( |\n|$)/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled: *no/ {
                sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
    done)"
    lines="$(for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] && [ "$f" != "$WINDOWS_SOURCES_FILE.list" ] || continue
        awk '$1 == "deb" && /debian/ { $1 = "deb-src"; print }' "$f"
    done)"
    if [ -z "$stanzas$lines" ]; then
        echo "No Debian entry in /etc/apt/sources.list* to add a deb-src entry after" >&2
        return 1
    fi
    if [ -n "$stanzas" ] && [ ! -e "$WINDOWS_SOURCES_FILE.sources" ]; then
        echo "Adding $WINDOWS_SOURCES_FILE.sources"
        printf '%s\n' "$stanzas" | "${_windows_sudo[@]}" tee "$WINDOWS_SOURCES_FILE.sources" >/dev/null
    fi
    if [ -n "$lines" ] && [ ! -e "$WINDOWS_SOURCES_FILE.list" ]; then
        echo "Adding $WINDOWS_SOURCES_FILE.list"
        printf '%s\n' "$lines" | "${_windows_sudo[@]}" tee "$WINDOWS_SOURCES_FILE.list" >/dev/null
    fi
    _windows_apt update -qq
    if [ -z "$(_windows_source_version pugixml)" ]; then
        echo "apt still offers no source packages; see $WINDOWS_SOURCES_FILE.*" >&2
        return 1
    fi
}

_windows_dpkg_version() { dpkg-query -W -f='${Version}' "$1"; }

_windows_upstream() { local v="${1#*:}"; v="${v%-*}"; echo "${v%+dfsg*}"; }

# _windows_key: sets WINDOWS_KEY and WINDOWS_MANIFEST.
_windows_key() {
    local qt zip pugi gcc p hash
    qt="$(_windows_source_version qt6-base)"
    zip="$(_windows_source_version libzip)"
    pugi="$(_windows_source_version pugixml)"
    if [ -z "$qt" ] || [ -z "$zip" ] || [ -z "$pugi" ]; then
        echo "apt names no version for qt6-base, libzip or pugixml sources (apt-get update?)" >&2
        return 1
    fi
    gcc="$(_windows_dpkg_version g++-mingw-w64-x86-64-posix)"
    gcc="${gcc%%-*}"
    WINDOWS_MANIFEST="$(
        echo "recipe $WINDOWS_RECIPE"
        echo "source qt6-base $qt"
        echo "source libzip $zip"
        echo "source pugixml $pugi"
        echo "compiler $("$WINDOWS_TRIPLE-g++-posix" --version | head -n1)"
        for p in "${WINDOWS_KEY_PACKAGES[@]}"; do echo "package $p $(_windows_dpkg_version "$p")"; done
        echo "qtbase ${QTBASE_OPTIONS[*]}"
        echo "libzip ${LIBZIP_OPTIONS[*]}"
        echo "pugixml ${PUGIXML_OPTIONS[*]}"
        echo "runtime ${WINDOWS_RUNTIME_DLLS[*]}"
        echo "toolchain $(sha256sum <"$WINDOWS_TOOLCHAIN" | cut -c1-64)"
        for p in "$WINDOWS_PACKAGING"/patches/*/*.patch; do
            [ ! -e "$p" ] || echo "patch ${p#"$WINDOWS_PACKAGING/"} $(sha256sum <"$p" | cut -c1-64)"
        done
    )"
    hash="$(printf '%s\n' "$WINDOWS_MANIFEST" | sha256sum | cut -c1-12)"
    WINDOWS_KEY="qt$(_windows_upstream "$qt")-libzip$(_windows_upstream "$zip")-pugixml$(_windows_upstream "$pugi")-gcc$gcc-$hash"
}

# _windows_fetch SOURCE_PACKAGE VERSION DIR: unpacks the source with Debian's
# patches, then ours from packaging/windows/patches/SOURCE_PACKAGE/.
_windows_fetch() {
    local name="$1" version="$2" dir="$3" dl p
    [ -e "$dir/.unpacked" ] && return 0
    dl="$(dirname "$dir")/download"
    rm -rf "$dir"
    mkdir -p "$dl"
    # apt checks the files against the archive's signed index, so
    # dpkg-source need not look for the uploader's key.
    local log="$WINDOWS_PARTIAL/logs/sources.log"
    mkdir -p "$(dirname "$log")"
    echo "Fetching $name $version"
    if ! { (cd "$dl" && apt-get source -q --download-only "$name=$version") &&
        dpkg-source --no-check -x "$dl/${name}_${version#*:}.dsc" "$dir"; } >>"$log" 2>&1; then
        echo "Fetching $name failed; the end of $log:" >&2
        tail -n 30 "$log" >&2
        return 1
    fi
    for p in "$WINDOWS_PACKAGING/patches/$name"/*.patch; do
        [ -e "$p" ] || continue
        echo "Applying ${p#"$WINDOWS_ROOT/"}"
        patch -d "$dir" -p1 --forward --quiet <"$p"
    done
    touch "$dir/.unpacked"
}

# _windows_cmake NAME SOURCE_DIR OPTION...: configures, builds and installs
# one library into the staging folder, its output in logs/NAME.log.
_windows_cmake() {
    local name="$1" src="$2" build log
    shift 2
    build="$WINDOWS_PARTIAL/build/$name"
    log="$WINDOWS_PARTIAL/logs/$name.log"
    if [ -e "$WINDOWS_PARTIAL/$name.done" ]; then
        echo "(built by an earlier run)"
        return 0
    fi
    mkdir -p "$build" "$WINDOWS_PARTIAL/logs"
    echo "Building $name ($WINDOWS_JOBS jobs), its output in ${log}"
    if ! {
        _windows_heavy cmake -S "$src" -B "$build" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_PARTIAL/mingw-w64-x86_64.cmake" \
            -DCMAKE_INSTALL_PREFIX="$WINDOWS_FINAL/prefix" "$@" &&
            _windows_heavy cmake --build "$build" --parallel "$WINDOWS_JOBS" &&
            DESTDIR="$WINDOWS_PARTIAL/stage" _windows_heavy cmake --install "$build"
    } >>"$log" 2>&1; then
        echo "Building $name failed; the end of $log:" >&2
        tail -n 60 "$log" >&2
        return 1
    fi
    touch "$WINDOWS_PARTIAL/$name.done"
}

# windows_deps: sets WINDOWS_PREFIX to the cached libraries, building them first
# if the cache has none for this configuration.
windows_deps() {
    windows_stage "packages and source entries"
    _windows_install_packages "${WINDOWS_PACKAGES[@]}"
    _windows_source_entries
    windows_stage_done

    _windows_key
    WINDOWS_FINAL="$WINDOWS_CACHE/$WINDOWS_KEY"
    WINDOWS_PARTIAL="$WINDOWS_FINAL.partial"
    WINDOWS_PREFIX="$WINDOWS_FINAL/prefix"
    if [ -d "$WINDOWS_FINAL" ]; then
        echo "The Windows libraries are cached: $WINDOWS_PREFIX"
        _windows_other_entries
        return 0
    fi

    # One build at a time per key; a second run waits and then finds it.
    mkdir -p "$WINDOWS_CACHE"
    local lock
    exec {lock}>"$WINDOWS_CACHE/$WINDOWS_KEY.lock"
    flock "$lock"
    if [ -d "$WINDOWS_FINAL" ]; then
        echo "The Windows libraries are cached: $WINDOWS_PREFIX"
        exec {lock}>&-
        return 0
    fi
    echo "Building the Windows libraries into $WINDOWS_PARTIAL"
    mkdir -p "$WINDOWS_PARTIAL"
    printf '%s\n' "$WINDOWS_MANIFEST" >"$WINDOWS_PARTIAL/manifest.txt"
    # The toolchain file goes with the prefix: Qt's qt.toolchain.cmake loads it.
    cp "$WINDOWS_TOOLCHAIN" "$WINDOWS_PARTIAL/mingw-w64-x86_64.cmake"

    local src="$WINDOWS_PARTIAL/src" name version
    windows_stage "sources"
    for name in qt6-base libzip pugixml; do
        version="$(awk -v n="$name" '$1 == "source" && $2 == n { print $3 }' "$WINDOWS_PARTIAL/manifest.txt")"
        _windows_fetch "$name" "$version" "$src/$name"
    done
    windows_stage_done

    windows_stage "qtbase"
    _windows_cmake qtbase "$src/qt6-base" "${QTBASE_OPTIONS[@]}" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    windows_stage_done

    windows_stage "libzip"
    _windows_cmake libzip "$src/libzip" "${LIBZIP_OPTIONS[@]}"
    windows_stage_done

    windows_stage "pugixml"
    _windows_cmake pugixml "$src/pugixml" "${PUGIXML_OPTIONS[@]}"
    windows_stage_done

    windows_stage "publish"
    local staged="$WINDOWS_PARTIAL/stage$WINDOWS_FINAL/prefix" dll found
    if [ ! -d "$WINDOWS_PARTIAL/prefix" ]; then
        mv -T "$staged" "$WINDOWS_PARTIAL/prefix"
    fi
    for dll in "${WINDOWS_RUNTIME_DLLS[@]}"; do
        found="$("$WINDOWS_TRIPLE-g++-posix" -print-file-name="$dll")"
        [ "$found" != "$dll" ] || found="/usr/$WINDOWS_TRIPLE/bin/$dll"
        [ -e "$found" ] || found="/usr/$WINDOWS_TRIPLE/lib/$dll"
        cp -L "$found" "$WINDOWS_PARTIAL/prefix/bin/$dll"
    done
    # Nothing that stays may point into the build folder.
    grep -rlIZF "$WINDOWS_PARTIAL" "$WINDOWS_PARTIAL/prefix" "$WINDOWS_PARTIAL/mingw-w64-x86_64.cmake" |
        xargs -0r sed -i -e "s|$WINDOWS_PARTIAL/stage||g" -e "s|$WINDOWS_PARTIAL|$WINDOWS_FINAL|g"
    rm -rf "$WINDOWS_PARTIAL/src" "$WINDOWS_PARTIAL/build" "$WINDOWS_PARTIAL/stage"
    rm -f "$WINDOWS_PARTIAL"/*.done
    mv -T "$WINDOWS_PARTIAL" "$WINDOWS_FINAL"
    exec {lock}>&-
    rm -f "$WINDOWS_CACHE/$WINDOWS_KEY.lock"
    windows_stage_done
    echo "The Windows libraries: $WINDOWS_PREFIX ($(du -sh "$WINDOWS_PREFIX" | cut -f1))"
    _windows_other_entries
}

# Builds for other keys stay until removed by hand; say which there are.
_windows_other_entries() {
    local entry
    for entry in "$WINDOWS_CACHE"/*; do
        [ -d "$entry" ] && [ "$entry" != "$WINDOWS_FINAL" ] || continue
        echo "Also in the cache, for another configuration: $entry ($(du -sh "$entry" | cut -f1))"
    done
}
