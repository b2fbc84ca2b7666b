#!/usr/bin/env bash
# fuzz-run.sh SECONDS TARGET: runs one libFuzzer target for SECONDS from its
# kept corpus (fuzz/corpus/<name>/), then merges what the run found that
# covers something new back into that corpus. On a finding, prints the end
# of the target's log and fails.
set -euo pipefail
seconds="$1"
f="$2"
n="$(basename "$f")"
corpus="fuzz/corpus/${n#fuzz_}"
work="$(dirname "$f")/corpus-$n"
log="$(dirname "$f")/$n.log"
mkdir -p "$corpus" "$work"
echo "-- $n (${seconds}s)"
if ! "$f" -max_total_time="$seconds" -print_final_stats=0 "$work" "$corpus" 2>"$log" ||
   ! "$f" -merge=1 "$corpus" "$work" 2>>"$log" >/dev/null; then
  echo "-- $n FAILED"
  tail -50 "$log"
  exit 255  # stops xargs
fi
