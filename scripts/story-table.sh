#!/usr/bin/env bash
# Plays every level of both story lines with the autopilot, seeds 1 to 5, at most 8 runs at a time, and
# prints one row per level: the result of each seed ("won", or "death"/"ally" for how it was lost).
# Usage: scripts/story-table.sh [BINARY]   (default build/zentra; needs the sqlite3 command)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/zentra}
command -v sqlite3 >/dev/null || { echo "story-table: needs the sqlite3 command (Debian package sqlite3)" >&2; exit 2; }
[ -x "$bin" ] || { echo "story-table: no game binary at $bin (run scripts/build.sh first)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A profile that has been through the first launch once; each run opens its level on a copy of it.
"$bin" --headless --autopilot story --profile "$work/base.db" --seed 1 >/dev/null 2>&1 || true

run() {
    local line=$1 level=$2 seed=$3 dir key mode cause
    dir=$(mktemp -d "$work/run.XXXXXX")
    cp "$work/base.db" "$dir/p.db"
    key=$([ "$line" = 1 ] && echo LevelsOfStory_One || echo LevelsOfStory_Two)
    mode=$([ "$line" = 1 ] && echo story || echo story2)
    sqlite3 "$dir/p.db" "UPDATE prefs SET value=$level WHERE key='$key'; UPDATE prefs SET value=100 WHERE key='Cash';"
    "$bin" --headless --autopilot "$mode" --profile "$dir/p.db" --seed "$seed" >"$dir/out" 2>&1 || true
    cause=$(grep -q '"result":"won"' "$dir/out" && echo won || { grep -q 'the ally is lost' "$dir/out" && echo ally; } ||
            { grep -q 'the player fell' "$dir/out" && echo death; } || echo error)
    echo "$line $level $seed $cause"
    rm -rf "$dir"
}
export -f run
export bin work

for line in 1 2; do for level in $(seq 1 10); do for seed in 1 2 3 4 5; do echo "$line $level $seed"; done; done; done |
    xargs -P 8 -n 3 bash -c 'run "$@"' _ | sort -n -k1,1 -k2,2 -k3,3 |
    awk 'function flush() { if (key != "") printf "%-16s%s  (%d/5 won)\n", key, row, wins }
         { k = "line " $1 " level " $2; if (k != key) { flush(); key = k; row = ""; wins = 0 }
           row = row " " $4; if ($4 == "won") wins++ }
         END { flush() }'
