#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own. The CMake targets keep the
# linked symbols apart; this keeps the headers apart too.
#   scripts/check-includes.sh [ROOT]     ROOT: the source tree (default: this checkout)
#
# Each folder stands on a floor. A file may include headers of its own folder and of lower
# floors; never of a higher floor, nor sideways of another folder on its own floor, except
# that the window's pages (app/<page>/) may use one another.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

# One awk over every include line of the tree: the check stays quick on a loaded machine.
find src cli sim tools \( -name '*.h' -o -name '*.cpp' \) | sort |
    xargs grep -nHE '^#include "' /dev/null |
    awk '
    # Each folder stands on a floor; "" for a folder outside the layers.
    function floor_of(layer) {
        if (layer == "comm" || layer == "sim") return "0"
        if (layer == "link") return "1"
        if (layer ~ /^(tariff|limits|service|dialup)$/) return "2"
        if (layer == "ops" || layer == "archive") return "3"
        if (layer == "station") return "4"
        if (layer == "sheet" || layer == "report") return "5"
        if (layer == "app/widgets" || layer == "cli") return "6"
        if (layer == "app/frame") return "7"
        if (layer == "app/main") return "9"
        if (layer ~ /^app\//) return "8"
        if (layer == "tools") return "10"
        return ""
    }
    # The layer a path (a file in the tree, or an include path under src/) belongs to.
    function layer_of(path,    parts) {
        sub(/^src\//, "", path)
        if (path ~ /^app\/main_window\./ || path == "app/main.cpp" || path ~ /^app\/start\./)
            return "app/main"
        if (path ~ /^app\/[^\/]*\//) { split(path, parts, "/"); return "app/" parts[2] }
        if (path ~ /^tools\//) return "tools"
        if (path ~ /\//) { split(path, parts, "/"); return parts[1] }
        return ""
    }
    {
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2)
        line = rest; sub(/:.*/, "", line)
        if (!match(rest, /#include "[^"]+"/)) next
        header = substr(rest, RSTART + 10, RLENGTH - 11)
        if (header !~ /\//) next  # a header beside the file
        own = layer_of(file); own_floor = floor_of(own)
        if (own_floor == "") next
        theirs = layer_of(header); their_floor = floor_of(theirs)
        if (their_floor == "" || theirs == own) next
        if (own == "sim" || their_floor + 0 > own_floor + 0 ||
            (their_floor + 0 == own_floor + 0 && own_floor != "8")) {
            printf "%s:%s: %s (floor %s) includes %s (%s, floor %s)\n", file, line, own,
                own_floor, header, theirs, their_floor > "/dev/stderr"
            faults++
        }
    }
    END {
        if (faults > 0) {
            printf "check-includes: %d include(s) reach above their layer\n", faults > "/dev/stderr"
            exit 1
        }
    }'
