#!/bin/bash
# Builds the Windows (x86-64) programs, the installer and the portable zip on Debian.
#
#   scripts/windows/build.sh            everything: tools, Qt for Windows (once), program, packages
#   scripts/windows/build.sh qt         only the tools and Qt for Windows (the long part)
#   scripts/windows/build.sh program    only the program and its packages (needs Qt built)
#
# Out: in the build folder vilt-service-setup-VERSION.exe (the installer), the portable
# vilt-service-VERSION-windows-x64.zip, the programs and the tests for Windows.
#
# Qt 6.4.2 and the libraries it needs are built once from Debian's source packages into
# VILT_WINDOWS_CACHE (default ~/.cache/vilt-windows) and reused from there afterwards.
# Other settings: VILT_WINDOWS_BUILD (the program's build folder, default build-windows in
# the checkout), VILT_WINDOWS_JOBS (parallel jobs, default the number of cores).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${VILT_WINDOWS_CACHE:-$HOME/.cache/vilt-windows}
prefix=$cache/qt6-windows
src=$cache/src
work=$cache/build
build=${VILT_WINDOWS_BUILD:-$root/build-windows}
jobs=${VILT_WINDOWS_JOBS:-$(nproc)}
toolchain=$root/cmake/windows-x86_64.cmake
triple=x86_64-w64-mingw32
export VILT_WINDOWS_PREFIX=$prefix

say() { printf '\n== %s (%s)\n' "$*" "$(date +%H:%M:%S)"; }
stamp() { [ -e "$prefix/.done-$1" ]; }
done_stage() { mkdir -p "$prefix"; date -u +%FT%TZ > "$prefix/.done-$1"; }

# --- tools -------------------------------------------------------------------------------
install_tools() {
    local need=()
    for p in g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
             nsis wine64 fonts-wine xvfb xauth xdotool imagemagick librsvg2-bin zip unzip \
             poppler-utils dpkg-dev cmake ninja-build tcl perl bison flex qt6-base-dev \
             qt6-base-dev-tools qt6-translations-l10n; do
        dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
    done
    if [ ${#need[@]} -gt 0 ]; then
        say "installing ${need[*]}"
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
    fi
}

# Source packages come from the same archive as the binary ones: add deb-src lines for it.
enable_sources() {
    if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then
        return
    fi
    say "adding deb-src lines for Debian's archive"
    local list=/etc/apt/sources.list.d/vilt-deb-src.sources
    {
        for f in /etc/apt/sources.list.d/debian.sources; do
            [ -e "$f" ] && sed -n 's/^Types: deb$/Types: deb-src/p; /^\(URIs\|Suites\|Components\|Signed-By\):/p; /^$/p' "$f"
        done
    } > "$list"
    if ! grep -q '^Types: deb-src' "$list"; then
        rm -f "$list"
        if [ -e /etc/apt/sources.list ]; then
            sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > /etc/apt/sources.list.d/vilt-deb-src.list
        fi
    fi
    apt-get update
}

# The newest version of a source package that the mirror serves (a mirror may lag behind
# the index with the newest security update), unpacked into $src/FOLDER.
fetch_source() { # package folder
    local pkg=$1 dir=$2 version
    [ -d "$src/$dir" ] && return
    mkdir -p "$src"
    say "fetching the source of $pkg"
    for version in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -urV); do
        if (cd "$src" && apt-get source --download-only "$pkg=$version"); then
            (cd "$src" && dpkg-source -x "${pkg}_${version#*:}.dsc" "$dir")
            return
        fi
    done
    echo "no source of $pkg could be fetched" >&2
    return 1
}

# --- SQLite: Debian's qt6-base has its bundled copy removed; build one DLL from the
# amalgamation of Debian's sqlite3 source, used by Qt's driver and the program alike.
build_sqlite() {
    stamp sqlite && return
    fetch_source sqlite3 sqlite3
    say "SQLite for Windows"
    local b=$work/sqlite3
    rm -rf "$b"; mkdir -p "$b" "$prefix/bin" "$prefix/lib" "$prefix/include"
    (cd "$b" && "$src/sqlite3/configure" --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
    "$triple-gcc-posix" -O2 -shared -o "$prefix/bin/sqlite3.dll" "$b/sqlite3.c" \
        -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_UNLOCK_NOTIFY \
        -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_DBSTAT_VTAB \
        -DSQLITE_API='__declspec(dllexport)' \
        -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a" -static-libgcc
    cp "$b/sqlite3.h" "$src/sqlite3/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null \
        || cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$prefix/include/"
    done_stage sqlite
}

# --- libpq: the PostgreSQL client library from Debian's postgresql-15 source.
build_libpq() {
    stamp libpq && return
    fetch_source postgresql-15 postgresql
    say "libpq for Windows"
    local b=$work/postgresql
    rm -rf "$b"; mkdir -p "$b"
    (cd "$b" && "$src/postgresql/configure" --host=$triple --prefix="$prefix" \
        --without-readline --without-zlib --without-icu --without-openssl --without-gssapi \
        --without-ldap --disable-nls \
        CC=$triple-gcc-posix AR=$triple-ar RANLIB=$triple-ranlib DLLTOOL=$triple-dlltool \
        DLLWRAP=$triple-dllwrap WINDRES=$triple-windres >/dev/null)
    make -C "$b/src/include" -s -j"$jobs" >/dev/null
    make -C "$b/src/common" -s -j"$jobs" >/dev/null
    make -C "$b/src/port" -s -j"$jobs" >/dev/null
    make -C "$b/src/interfaces/libpq" -s -j"$jobs" >/dev/null
    mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include"
    cp "$b/src/interfaces/libpq/libpq.dll" "$prefix/bin/"
    cp "$b/src/interfaces/libpq/libpq.a" "$prefix/lib/libpq.dll.a"
    cp "$src/postgresql/src/interfaces/libpq/libpq-fe.h" \
       "$src/postgresql/src/include/postgres_ext.h" \
       "$b/src/include/pg_config_ext.h" "$b/src/include/pg_config.h" "$prefix/include/"
    done_stage libpq
}

qt_cmake_common=(
    -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)

build_qtbase() {
    stamp qtbase && return
    fetch_source qt6-base qtbase
    say "Qt base for Windows (the long part)"
    local b=$work/qtbase
    # A build cut short goes on where it stopped.
    cmake -S "$src/qtbase" -B "$b" "${qt_cmake_common[@]}" \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
        -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF \
        -DFEATURE_vulkan=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_accessibility=ON \
        -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON \
        -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.dll.a" \
        -DFEATURE_sql_psql=ON \
        -DPostgreSQL_INCLUDE_DIR="$prefix/include" -DPostgreSQL_LIBRARY="$prefix/lib/libpq.dll.a" \
        -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF \
        -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF \
        -DFEATURE_printsupport=ON -DFEATURE_testlib=ON -DFEATURE_xml=ON \
        -DFEATURE_concurrent=ON
    nice -n 19 cmake --build "$b" -j"$jobs"
    cmake --install "$b" >/dev/null
    done_stage qtbase
}

# --- Qt Charts: built from the source of Debian's qtcharts-opensource-src (5.15), which the
# package mirrors we build from serve where they do not serve qt6-charts' (docs/windows.md).
# charts-qt6.patch makes it build against Qt 6 as Qt6::Charts, with the same classes and
# headers, its names also reachable without the QtCharts namespace as in Qt 6.
build_charts() {
    stamp charts && return
    fetch_source qtcharts-opensource-src qtcharts5
    say "Qt Charts for Windows"
    local s=$work/charts-src b=$work/charts
    # A build cut short goes on where it stopped (remove $s to patch the source anew).
    if [ ! -d "$s/charts" ]; then
        rm -rf "$s" "$b"; mkdir -p "$s"
        cp -r "$src/qtcharts5/src/charts" "$s/charts"
        patch -s -d "$s" -p1 < "$here/charts-qt6.patch"
    fi
    cmake -S "$here/charts" -B "$b" "${qt_cmake_common[@]}" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCHARTS_SOURCE="$s/charts" -DCHARTS_VERSION=6.4.2
    nice -n 19 cmake --build "$b" -j"$jobs"
    cmake --install "$b" >/dev/null
    done_stage charts
}

qt_ready() {
    for s in sqlite libpq qtbase charts; do stamp $s || return 1; done
}

# --- the program --------------------------------------------------------------------------
version() {
    sed -n 's/^set(VILT_PACKAGE_VERSION \([0-9.]*\))$/\1/p' "$root/packaging/package.cmake"
}

build_program() {
    qt_ready || { echo "Qt for Windows is not built yet: run $0 qt" >&2; exit 1; }
    say "the program for Windows"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVILT_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine-run.sh" \
        -DVILT_TESTS=ON >/dev/null
    cmake --build "$build" -j"$jobs"
}

# The DLLs a Windows binary needs that come with it (Qt, SQLite, libpq, the MinGW runtime),
# found the way Windows would, through their import tables; the system's own are left out.
runtime_dirs() {
    echo "$prefix/bin"
    dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)"
    dirname "$($triple-g++-posix -print-file-name=libwinpthread-1.dll)"
    echo /usr/$triple/lib
}

copy_dlls() { # destination binary...
    local dest=$1; shift
    local queue=("$@") seen=" " dll dir
    while [ ${#queue[@]} -gt 0 ]; do
        local file=${queue[0]}; queue=("${queue[@]:1}")
        for dll in $($triple-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
            case "$seen" in *" ${dll,,} "*) continue ;; esac
            seen+="${dll,,} "
            for dir in $(runtime_dirs); do
                if [ -e "$dir/$dll" ]; then
                    cp "$dir/$dll" "$dest/"
                    queue+=("$dir/$dll")
                    break
                fi
            done
        done
    done
}

stage_files() {
    local stage=$1 plugins=$prefix/plugins
    rm -rf "$stage"; mkdir -p "$stage"
    cp "$build/src/app/vilt-service.exe" "$build/cli/vilt-cli.exe" "$stage/"
    $triple-strip "$stage"/*.exe
    for p in platforms/qwindows.dll styles/qwindowsvistastyle.dll sqldrivers/qsqlite.dll \
             sqldrivers/qsqlpsql.dll printsupport/windowsprintersupport.dll; do
        if [ -e "$plugins/$p" ]; then
            mkdir -p "$stage/plugins/$(dirname "$p")"
            cp "$plugins/$p" "$stage/plugins/$p"
        fi
    done
    copy_dlls "$stage" "$stage"/*.exe $(find "$stage/plugins" -name '*.dll')
    mkdir -p "$stage/translations"
    cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"
    printf '[Paths]\nPrefix=.\nPlugins=plugins\nTranslations=translations\n' > "$stage/qt.conf"
    local size icons=()
    for size in 16 32 48 256; do
        rsvg-convert -w $size -h $size "$root/packaging/vilt-service.svg" -o "$build/icon-$size.png"
        icons+=("$build/icon-$size.png")
    done
    /usr/bin/convert "${icons[@]}" "$stage/vilt-service.ico"
    cp "$root/LICENSE" "$stage/LICENSE.txt"
}

# NSIS lists of the staged files: one to install them, one to remove exactly those.
nsis_lists() { # stage install-list remove-list
    local stage=$1 dir
    : > "$2"; : > "$3"
    while IFS= read -r dir; do
        local win=${dir#.}; win=${win//\//\\}
        printf 'SetOutPath "$INSTDIR%s"\n' "$win" >> "$2"
        find "$stage/$dir" -maxdepth 1 -type f -printf '%f\n' | sort | while IFS= read -r f; do
            printf 'File "%s"\n' "$stage/$dir/$f" >> "$2"
            printf 'Delete "$INSTDIR%s\\%s"\n' "$win" "$f" >> "$3"
        done
    done < <(cd "$stage" && find . -type d | sort)
    (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while IFS= read -r dir; do
        local win=${dir#.}; win=${win//\//\\}
        printf 'RMDir "$INSTDIR%s"\n' "$win" >> "$3"
    done
}

package() {
    local v; v=$(version)
    local name=vilt-service-$v stage=$build/stage
    say "the installer and the zip ($v)"
    stage_files "$stage/$name"
    rm -f "$build/$name-windows-x64.zip"
    (cd "$stage" && zip -qr "$build/$name-windows-x64.zip" "$name")
    nsis_lists "$stage/$name" "$build/installer-files.nsh" "$build/installer-remove.nsh"
    makensis -V2 -DVERSION="$v" -DSTAGE="$stage/$name" -DFILES="$build/installer-files.nsh" \
        -DREMOVE="$build/installer-remove.nsh" -DOUTFILE="$build/vilt-service-setup-$v.exe" \
        "$here/installer.nsi"
    ls -l "$build/vilt-service-setup-$v.exe" "$build/$name-windows-x64.zip"
}

qt_all() { install_tools; enable_sources; build_sqlite; build_libpq; build_qtbase; build_charts; }

case "${1:-all}" in
    qt) qt_all ;;
    program) install_tools; build_program; package ;;
    all) start=$SECONDS; qt_all; echo "Qt for Windows: $((SECONDS - start)) s"
         start=$SECONDS; build_program; package; echo "the program and its packages: $((SECONDS - start)) s" ;;
    *) echo "usage: $0 [all|qt|program]" >&2; exit 2 ;;
esac
