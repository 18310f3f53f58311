#!/usr/bin/env bash
# Builds every libFuzzer target with clang and feeds each the inputs of its corpus once:
# a target that no longer builds with clang, or an input that now fails, fails this script.
# ./test.sh runs it; the fuzzing itself is fuzz/run.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz/build.sh
for dir in fuzz/corpus/*/; do
    name=$(basename "$dir")
    # Inputs given as files run once each and nothing is written beside them.
    "build-fuzz/fuzz/fuzz_$name" "$dir"* 2>"build-fuzz/fuzz/$name.log" ||
        { cat "build-fuzz/fuzz/$name.log" >&2; echo "fuzz/check.sh: fuzz_$name failed" >&2; exit 1; }
done
echo "fuzz/check.sh: every fuzz target builds with clang and takes its corpus"
