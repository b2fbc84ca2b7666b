#!/usr/bin/env bash
# fuzz-merge.sh [BUILD]: merges what the fuzz runs in BUILD (default
# build-asan, where scripts/test-all.sh builds and runs the targets) found
# into the kept corpora in fuzz/corpus/<name>/, keeping only inputs that
# cover something new. CI never does this; run it on purpose, then review
# and commit fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-asan}"
found=0
for f in "$build"/fuzz/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  t="$(basename "$f")"
  work="$build/fuzz/corpus/$t"
  [ -d "$work" ] || continue
  found=1
  kept="fuzz/corpus/$(scripts/fuzz-corpus-name.sh "$t")"
  mkdir -p "$kept" "$build/fuzz/logs"
  before="$(find "$kept" -type f | wc -l)"
  "$f" -merge=1 "$kept" "$work" >"$build/fuzz/logs/$t.merge.log" 2>&1 ||
    { echo "$t: merge failed (log: $build/fuzz/logs/$t.merge.log)"; exit 1; }
  echo "$t: $before -> $(find "$kept" -type f | wc -l) inputs in $kept"
done
[ "$found" -eq 1 ] || { echo "no fuzz run found in $build/fuzz (run scripts/test-all.sh first)"; exit 1; }
