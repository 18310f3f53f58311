#!/bin/bash
# Runs a Windows program of the cross build under Wine: CMake's cross-compiling emulator for
# the tests, and what scripts/windows/test.sh runs the programs with. The program finds the
# Qt and MinGW DLLs, and Qt its plugins, where the build left them (no install needed).
#   VILT_WINDOWS_CACHE   where scripts/windows/build.sh put Qt  [~/.cache/vilt-windows]
#   WINEPREFIX           the Wine prefix                         [$VILT_WINDOWS_CACHE/wine]
set -euo pipefail
cache=${VILT_WINDOWS_CACHE:-$HOME/.cache/vilt-windows}
prefix=$cache/qt6-windows
triple=x86_64-w64-mingw32
export WINEPREFIX=${WINEPREFIX:-$cache/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko prompts: the programs need neither.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

if [ ! -e "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1
    "$(dirname "$wine")/wineserver" -w 2>/dev/null || wineserver -w
fi

gcc_dir=$(dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)")
pthread_dir=$(dirname "$($triple-g++-posix -print-file-name=libwinpthread-1.dll)")
to_windows() { printf 'Z:%s' "${1//\//\\}"; }
export WINEPATH="$(to_windows "$prefix/bin");$(to_windows "$gcc_dir");$(to_windows "$pthread_dir")"
export QT_PLUGIN_PATH="$(to_windows "$prefix/plugins")"
exec "$wine" "$@"
