#!/usr/bin/env bash
# The README's team set-up, run as written on a fresh PostgreSQL cluster of its own: the
# server's administrator is the cluster's, db.example is this computer, Com1 a virtual
# meter and Com2 … Com4 virtual modems that reach the round's phone meter.
#   readme_team.sh SOURCE_DIR      (VILT_CLI, VILT_SIM: the programs)
set -euo pipefail

source_dir=$1
work=$(mktemp -d)
cluster=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    "$source_dir/scripts/test-postgres.sh" stop "$cluster"
    rm -rf "$work"
}
trap cleanup EXIT

eval "$("$source_dir/scripts/test-postgres.sh" start "$cluster")"
port=$(cat "$cluster/port")
socket=$VILT_TEST_PG_SOCKET
unset PGPASSFILE VILT_TEST_PG_URL
export HOME=$work/home XDG_DATA_HOME=$work/data
mkdir -p "$HOME" "$XDG_DATA_HOME/vilt-service/ports"

# A virtual meter or modem on a pseudo-terminal, linked as the port named. Its output goes
# to a file: the first line says where it serves.
serve() { # port arguments...
    local port=$1 out=$work/$1.out
    shift
    "$VILT_SIM" "$@" >"$out" 2>/dev/null </dev/null &
    pids+=($!)
    for _ in $(seq 100); do
        grep -q '^READY ' "$out" && break
        sleep 0.1
    done
    local ready
    ready=$(sed -n 's/^READY //p' "$out" | head -1)
    [ -n "$ready" ] || { echo "vilt-sim $* did not start" >&2; exit 1; }
    ln -s "$ready" "$XDG_DATA_HOME/vilt-service/ports/$port"
}
echo "89121234567 11111" >"$work/book"
serve com1 --factory 22222
for com in com2 com3 com4; do serve "$com" --modem --phonebook "$work/book" --dial-delay 50; done

# The section's commands, its server and programs those of this test.
awk '/<!-- team-setup/ {on = 1} /<!-- \/team-setup -->/ {on = 0}
     on && /^```sh$/ {code = 1; next} on && /^```$/ {code = 0; next} on && code' \
    "$source_dir/README.md" |
    sed -e "s|sudo -u postgres psql|psql -X -q -h $socket -p $port -U postgres|" \
        -e "s|db\.example:5432|127.0.0.1:$port|g" -e "s|db\.example|127.0.0.1:$port|g" \
        -e "s|^vilt-cli |\"\$VILT_CLI\" |" >"$work/team.sh"
grep -q 'round --shared' "$work/team.sh" || { echo "no team set-up found in README.md" >&2; exit 1; }

cd "$work"
out=$(bash -e "$work/team.sh" 2>"$work/err") || { cat "$work/team.sh" "$work/err" >&2; exit 1; }
echo "$out"
grep -q '"factory":11111' <<<"$out" || { echo "the phone meter was not visited" >&2; exit 1; }
grep -q '"factory":22222' <<<"$out" || { echo "the direct meter was not visited" >&2; exit 1; }
grep -Eq '^total +2 +0 +0 +0$' <<<"$out" || { echo "round status does not say 2 done" >&2; exit 1; }
echo "the README's team set-up works"
