#!/bin/bash
# Tests the Windows build under Wine:
#   - the unit suites that need no serial line, through CMake's cross-compiling emulator;
#   - vilt-cli.exe against two virtual meters (Linux vilt-sim on pseudo-terminals that the Wine
#     prefix maps as COM1 and COM2): identify, energy with month-end readings, a profile, the
#     tariff read and written back, a round of both meters, a visit report; paths with Cyrillic
#     letters and spaces, --password-file and VILT_PASSWORD, CSV bytes;
#   - the installer: installs, the installed programs run, the uninstaller removes it all;
#   - the window on a virtual screen: connects and reads energy (screenshots kept).
# Builds the program when it is missing or stale (scripts/windows/build.sh program), never Qt.
#   VILT_WINDOWS_CACHE  Qt for Windows [~/.cache/vilt-windows]
#   VILT_WINDOWS_BUILD  the cross build [build-windows]
#   VILT_SIM            a Linux vilt-sim [found in build-release, build-test or built here]
# Output, logs and screenshots: $VILT_WINDOWS_BUILD/wine-test/.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${VILT_WINDOWS_CACHE:-$HOME/.cache/vilt-windows}
build=${VILT_WINDOWS_BUILD:-$root/build-windows}
out=$build/wine-test
run=$here/wine-run.sh
export VILT_WINDOWS_CACHE=$cache VILT_WINDOWS_BUILD=$build

rm -rf "$out"
mkdir -p "$out"
export WINEPREFIX=$out/prefix
export WINEDEBUG=-all
export XDG_RUNTIME_DIR=$out/runtime
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
wineserver=$(dirname "$(command -v wine64 || echo /usr/lib/wine/wine64)")/wineserver

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    "$wineserver" -k 2>/dev/null
}
trap cleanup EXIT

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok    $1"; }
fail() { failed=$((failed + 1)); echo "FAIL  $1"; [ -n "${2:-}" ] && sed 's/^/      /' "$2" | tail -20; }

# --- the build ------------------------------------------------------------------------------
"$here/build.sh" program > "$out/build.log" 2>&1 || {
    tail -30 "$out/build.log"; echo "0 passed, 1 failed"; exit 1; }
version=$(sed -n 's/^set(VILT_PACKAGE_VERSION \([0-9.]*\))$/\1/p' "$root/packaging/package.cmake")

sim=${VILT_SIM:-}
for candidate in "$root/build-release/sim/vilt-sim" "$root/build-test/sim/vilt-sim"; do
    [ -z "$sim" ] && [ -x "$candidate" ] && sim=$candidate
done
if [ -z "$sim" ]; then
    cmake -S "$root" -B "$build-sim" -DCMAKE_BUILD_TYPE=Release -DVILT_TESTS=OFF \
        -DVILT_PACKAGE=OFF >/dev/null && cmake --build "$build-sim" --target vilt-sim -j"$(nproc)" \
        >/dev/null && sim=$build-sim/sim/vilt-sim
fi
[ -x "$sim" ] || { echo "no vilt-sim for Linux"; echo "0 passed, 1 failed"; exit 1; }

# --- the Wine prefix and the meters ---------------------------------------------------------
"$run" wineboot --init > /dev/null 2>&1
"$wineserver" -w
# COM1 and COM2 are links to the meters' pseudo-terminals. Wine remakes the dosdevices links of
# the ports the machine has (/dev/ttyS*) at each start unless its Ports key names them.
for n in 1 2; do
    "$run" reg add 'HKLM\Software\Wine\Ports' /v COM$n /t REG_SZ /d "$out/com$n" /f > /dev/null 2>&1
done
"$wineserver" -k 2>/dev/null; "$wineserver" -w

start_meter() { # number factory password place
    "$sim" --link "$out/com$1" --factory "$2" --password "$3" --place "$4" --model 7 \
        --version 30109 --latency 5 --log < /dev/null > "$out/sim$1.out" 2> "$out/sim$1.log" &
    pids+=($!)
    for _ in $(seq 100); do grep -q '^READY ' "$out/sim$1.out" && break; sleep 0.1; done
    grep -q '^READY ' "$out/sim$1.out" || { echo "meter $1 did not start"; return 1; }
    ln -sfn "$out/com$1" "$WINEPREFIX/dosdevices/com$1"
}
start_meter 1 12345 4321 "ТП-15" && start_meter 2 22222 1111 "Дача" || {
    echo "0 passed, 1 failed"; exit 1; }

# The command line: a working folder with Cyrillic letters and a space in its name.
work="$out/Рабочая папка"
mkdir -p "$work"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
cli() { (cd "$work" && "$run" "$build/cli/vilt-cli.exe" "$@"); }
day=$(date -d yesterday +%F)

# --- unit suites ----------------------------------------------------------------------------
if ctest --test-dir "$build" --no-tests=error --output-on-failure -j2 --timeout 300 \
        > "$out/ctest.log" 2>&1; then
    pass "unit suites under Wine ($(grep -o '[0-9]* tests passed\|tests passed, [0-9]* tests failed out of [0-9]*' "$out/ctest.log" | head -1))"
else
    fail "unit suites under Wine" "$out/ctest.log"
fi

# --- vilt-cli.exe against the meters --------------------------------------------------------
if cli --port COM1 identify --json > "$out/identify.txt" 2>&1 &&
        grep -q '"factory":12345' "$out/identify.txt" && grep -q '"place":"ТП-15"' "$out/identify.txt"; then
    pass "identify on COM1 (Cyrillic place in UTF-8)"
else fail "identify on COM1" "$out/identify.txt"; fi

printf '4321\r\n' > "$work/пароль счётчика.txt"
archive="$out/Архив обхода/Counter_VILT3.db"
mkdir -p "$out/Архив обхода"
if cli --port Com1 --mode password --factory 12345 --password-file "$(winpath "$work/пароль счётчика.txt")" \
        --archive "$(winpath "$archive")" energy read --months > "$out/energy.txt" 2>&1 &&
        grep -q 'Т1' "$out/energy.txt" && [ -s "$archive" ]; then
    pass "energy read --months, --password-file with CR LF, archive under a Cyrillic path"
else fail "energy read --months" "$out/energy.txt"; fi

if cli --archive "$(winpath "$archive")" archive months --factory 12345 --json > "$out/months.txt" 2>&1 &&
        grep -q '"factory":12345' "$out/months.txt"; then
    pass "the month-end readings are in that archive"
else fail "archive months" "$out/months.txt"; fi

if VILT_PASSWORD=4321 cli --port Com1 --mode password --factory 12345 --no-store profile read "$day" \
        > "$out/profile.txt" 2>&1 && grep -q 'Ок' "$out/profile.txt"; then
    pass "profile read with VILT_PASSWORD"
else fail "profile read" "$out/profile.txt"; fi

if VILT_PASSWORD=1 cli --port Com1 --mode password --factory 12345 --no-store identify \
        > "$out/wrong-password.txt" 2>&1; then
    fail "a wrong VILT_PASSWORD is refused" "$out/wrong-password.txt"
else pass "a wrong VILT_PASSWORD is refused"; fi

if cli --port Com1 --no-store --csv energy read > "$out/energy.csv" 2> "$out/energy-csv.err" &&
        [ "$(head -c 3 "$out/energy.csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] &&
        grep -q $'\r$' "$out/energy.csv" && ! grep -q $'\r\r' "$out/energy.csv"; then
    pass "CSV: UTF-8 with a byte-order mark, CR LF line ends kept as they are"
else fail "CSV bytes" "$out/energy-csv.err"; fi

tariff="$work/тариф лето.tar"
if cli --port Com2 --mode password --factory 22222 --password 1111 tariff read "$(winpath "$tariff")" \
        > "$out/tariff-read.txt" 2>&1 && [ -s "$tariff" ] &&
   cli --port Com2 --mode password --factory 22222 --password 1111 tariff write "$(winpath "$tariff")" \
        > "$out/tariff-write.txt" 2>&1 &&
   cli --port Com2 --mode password --factory 22222 --password 1111 tariff verify "$(winpath "$tariff")" \
        > "$out/tariff-verify.txt" 2>&1; then
    pass "tariff read to a file, written back, verified equal (COM2)"
else fail "tariff read/write/verify" "$out/tariff-read.txt"; cat "$out/tariff-write.txt" "$out/tariff-verify.txt" 2>/dev/null | tail -5; fi

printf '# port;phone;factory;password;label\r\nCom1;;12345;4321;ТП-15\r\nCom2;;22222;1111;Дача\r\n' \
    > "$work/обход.txt"
if cli --archive "$(winpath "$archive")" --station "ноутбук 1" round "$(winpath "$work/обход.txt")" \
        > "$out/round.txt" 2>&1 && grep -q 'ТП-15' "$out/round.txt" && grep -q 'Дача' "$out/round.txt"; then
    pass "a round of two meters on two lines"
else fail "round" "$out/round.txt"; fi

report="$work/отчёт о посещении.pdf"
if cli --port Com1 --mode password --factory 12345 --password 4321 --no-store report "$(winpath "$report")" \
        > "$out/report.txt" 2>&1 && [ "$(head -c 5 "$report")" = "%PDF-" ]; then
    pass "visit report as PDF under a Cyrillic name"
    command -v pdftoppm > /dev/null && pdftoppm -png -r 50 -f 1 -l 1 "$report" "$out/report-page"
else fail "report" "$out/report.txt"; fi

if cli --port Com9 identify > "$out/no-port.txt" 2>&1; then
    fail "a COM port with nothing behind it" "$out/no-port.txt"
else
    code=$?
    if [ "$code" -eq 2 ] && grep -q 'COM9' "$out/no-port.txt"; then
        pass "a COM port with nothing behind it: exit 2, named"
    else fail "a COM port with nothing behind it (exit $code)" "$out/no-port.txt"; fi
fi

# --- the installer and the zip --------------------------------------------------------------
setup=$build/vilt-service-setup-$version.exe
zip=$build/vilt-service-$version-windows-x64.zip
stage=$build/stage/vilt-service-$version
installed="$WINEPREFIX/drive_c/Program Files/VILT Service"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Сервис счётчиков ВИЛТ"
(cd "$stage" && find . -type f | sort) > "$out/staged-files.txt"
unzip -Z1 "$zip" | grep -v '/$' | sed "s|^vilt-service-$version/|./|" | sort > "$out/zip-files.txt"
if cmp -s "$out/staged-files.txt" "$out/zip-files.txt"; then
    pass "the zip holds the staged files ($(wc -l < "$out/zip-files.txt"))"
else fail "the zip's files" "$out/zip-files.txt"; fi

"$run" "$setup" /S > "$out/setup.log" 2>&1; "$wineserver" -w
(cd "$installed" 2>/dev/null && find . -type f | sort) > "$out/installed-files.txt"
if { cat "$out/staged-files.txt"; echo ./uninstall.exe; } | sort | cmp -s - "$out/installed-files.txt" &&
        ls "$menu"/*.lnk > /dev/null 2>&1; then
    pass "the installer puts the staged files, the uninstaller and the Start-menu entries in place"
else fail "install" "$out/installed-files.txt"; fi

# The installed copy on its own: no build folders on its path.
installed_cli() { (cd "$work" && env -u WINEPATH -u QT_PLUGIN_PATH WINEPREFIX="$WINEPREFIX" \
    "$(command -v wine64 || echo /usr/lib/wine/wine64)" 'C:\Program Files\VILT Service\vilt-cli.exe' "$@"); }
if installed_cli --port COM1 identify > "$out/installed-identify.txt" 2>&1 &&
        grep -q '12345' "$out/installed-identify.txt"; then
    pass "the installed vilt-cli.exe runs with what was installed"
else fail "installed vilt-cli.exe" "$out/installed-identify.txt"; fi

# --- the window -----------------------------------------------------------------------------
# The installed window on a virtual screen, started in a folder of its own (its archive goes
# there): one press of «Связь, Энергия, Время, События» connects to the meter on Com1, reads
# the energy, the clock and the journals, and records the visit in the archive.
screen=:$((90 + RANDOM % 9))
Xvfb "$screen" -screen 0 1024x768x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${screen#:}" ] && break; sleep 0.1; done
export DISPLAY=$screen
desk="$out/Рабочий стол"
mkdir -p "$desk"
(cd "$desk" && env -u WINEPATH -u QT_PLUGIN_PATH WINEPREFIX="$WINEPREFIX" \
    "$(command -v wine64 || echo /usr/lib/wine/wine64)" 'C:\Program Files\VILT Service\vilt-service.exe' \
    > "$out/window.log" 2>&1) &
window_pid=$!
pids+=($window_pid)
window=
for _ in $(seq 120); do
    window=$(xdotool search --onlyvisible --name 'ВИЛТ3' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.5
done
if [ -n "$window" ]; then
    sleep 2  # the first paint
    import -window root "$out/window-start.png"
    # The batch button, by its place in the window (the window has a fixed size).
    xdotool mousemove --window "$window" "$batch_x" "$batch_y" click 1
    visits=
    for _ in $(seq 60); do
        sleep 1
        [ -e "$desk/Counter_VILT3.db" ] || continue
        visits=$(cli --archive "$(winpath "$desk/Counter_VILT3.db")" archive visits --json 2>/dev/null)
        case "$visits" in *'"factory":12345'*) break ;; esac
    done
    import -window root "$out/window-after.png"
    echo "$visits" > "$out/window-visits.txt"
    if grep -q '"factory":12345' "$out/window-visits.txt" && grep -q '"result":"ok"' "$out/window-visits.txt" &&
            grep -q '"energy":[0-9]' "$out/window-visits.txt"; then
        pass "the window connects on Com1, reads the energy and records the visit (window-*.png)"
    else fail "the window's visit" "$out/window-visits.txt"; fi
else
    fail "the window did not show" "$out/window.log"
fi
kill "$window_pid" 2>/dev/null
"$wineserver" -k 2>/dev/null; "$wineserver" -w

# --- uninstall ------------------------------------------------------------------------------
"$run" 'C:\Program Files\VILT Service\uninstall.exe' /S > "$out/uninstall.log" 2>&1; "$wineserver" -w
sleep 1; "$wineserver" -w
left=$( (cd "$installed" 2>/dev/null && find . -type f) | wc -l)
if [ ! -e "$installed" ] && [ ! -e "$menu" ]; then
    pass "the uninstaller removes the program's folder and its Start-menu entries"
else fail "uninstall: $left files left" "$out/uninstall.log"; fi

echo "Windows build under Wine: $passed passed, $failed failed"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
