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

# clang and its libFuzzer runtime, with what the build needs.
scripts/install-deps.sh clang libclang-rt-dev

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVILT_FUZZ=ON -DVILT_WERROR=OFF -DVILT_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"${VILT_FUZZ_JOBS:-2}" --target "${targets[@]}"
