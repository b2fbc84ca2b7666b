#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the library tests under AddressSanitizer + UndefinedBehaviorSanitizer,
#   2. the library tests under ThreadSanitizer,
#   3. every fuzz target (clang, libFuzzer) for a few seconds,
#   4. the whole suite (both builds, both programs) on the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
J="$(nproc)"
FUZZ_SECONDS="${FUZZ_SECONDS:-5}"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEM_APPS=OFF -DZEM_BENCH=OFF \
      -DZEM_SANITIZE=address >/dev/null
cmake --build build-asan -j"$J"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest -j"$J" --output-on-failure -L lib)

echo "== ThreadSanitizer =="
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_APPS=OFF -DZEM_BENCH=OFF \
      -DZEM_SANITIZE=thread -DZEM_TEST_BUILDS=configurator >/dev/null
cmake --build build-tsan -j"$J"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
   ctest -j"$J" --output-on-failure -L lib)

echo "== fuzz targets =="
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZEM_APPS=OFF -DZEM_BENCH=OFF -DZEM_TESTS=OFF -DZEM_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$J"
for f in build-fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  n="$(basename "$f")"
  corpus="fuzz/corpus/${n#fuzz_}"
  work="build-fuzz/corpus-$n"
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "-- $n (${FUZZ_SECONDS}s)"
  "$f" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "$work" 2>"build-fuzz/$n.log" \
    || { tail -50 "build-fuzz/$n.log"; exit 1; }
done

echo "== whole suite =="
scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest -j"$J" --output-on-failure)
