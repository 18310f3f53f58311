#!/usr/bin/env bash
# Configures build-fuzz with clang (libFuzzer and the sanitizers) and builds the libFuzzer
# targets named, or every one of them: fuzz/run.sh and fuzz/check.sh share this folder.
#   fuzz/build.sh                 every target
#   fuzz/build.sh tariff_file     fuzz_tariff_file only
set -euo pipefail
cd "$(dirname "$0")/.."

targets=()
for name in "$@"; do targets+=("fuzz_$name"); done
if [ ${#targets[@]} -eq 0 ]; then
    for src in fuzz/corpus/*/; do
        name=$(basename "$src")
        targets+=("fuzz_$name")
    done
fi

scripts/install-deps.sh
# clang and its libFuzzer runtime.
missing=()
for p in clang libclang-rt-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >&2
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVILT_FUZZ=ON -DVILT_WERROR=OFF -DVILT_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"${VILT_FUZZ_JOBS:-2}" --target "${targets[@]}"
