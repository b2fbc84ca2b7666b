#!/usr/bin/env bash
# fuzz-run.sh SECONDS TARGET: runs one libFuzzer target for SECONDS. It
# starts from the kept corpus in fuzz/corpus/<name>/ (read only) and from
# what earlier runs in this build folder found; what it finds, its log and
# any crash go to the build folder beside the target (corpus/, logs/,
# artifacts/), never into the source tree. scripts/fuzz-merge.sh takes what
# the runs found into fuzz/corpus/ when someone means to commit it.
# On a finding, prints the end of the target's log and fails. An input that
# runs longer than FUZZ_TIMEOUT seconds (default 20) is a finding too (a
# hang), so a stuck target fails at once instead of holding up the run.
set -euo pipefail
seconds="$1"
limit="${FUZZ_TIMEOUT:-20}"
f="$2"
t="$(basename "$f")"
dir="$(dirname "$f")"
kept="fuzz/corpus/$(scripts/fuzz-corpus-name.sh "$t")"
work="$dir/corpus/$t"
log="$dir/logs/$t.log"
mkdir -p "$work" "$dir/logs" "$dir/artifacts"
seeds=("$work")
[ -d "$kept" ] && seeds+=("$kept")
echo "-- $t (${seconds}s)"
# The outer time-out catches what the target's own cannot (a hang before
# the first input, or on the way out).
if ! timeout -s KILL "$((seconds + 2 * limit + 60))" \
     "$f" -max_total_time="$seconds" -timeout="$limit" -print_final_stats=0 -artifact_prefix="$dir/artifacts/$t-" \
     "${seeds[@]}" >"$log" 2>&1; then
  echo "-- $t FAILED (log: $log)"
  tail -50 "$log"
  exit 255  # stops xargs
fi
