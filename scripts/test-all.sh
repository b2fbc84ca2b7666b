#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, in three builds, all
# with warnings as errors for src/ and tools/:
#   1. clang, AddressSanitizer + UndefinedBehaviorSanitizer, with the fuzz
#      instrumentation in the library (build-asan/), a few sources to a unit
#      (ZEM_UNITY): everything is built
#      (both builds of the library, the programs, devsim, the tests, the
#      benchmarks, the fuzz targets); each test source is compiled once on
#      its own and the test programs' file-scope names are checked
#      (scripts/check-units.py); the whole suite runs, then, when run as
#      root, its port, file and program tests again as an unprivileged user,
#      then every fuzz target for a few seconds;
#   2. gcc at the optimisation we ship (-O2), the code file by file as
#      shipped (the test programs a few sources to a unit), with
#      ThreadSanitizer (build-gcc-tsan/): both builds' library tests and both
#      programs' window tests;
#   3. gcc -O2 without a sanitizer, the radio module's test program alone
#      (build-gcc-model/): every combination of the answer ledger's model
#      check, of which the sanitized runs go through a share.
# Each test program runs as one process (ZEM_TEST_DISCOVERY=OFF): starting a
# sanitized process per test case costs more than the tests themselves. The
# tests themselves are compiled without optimization: compiled once, run once.
#
# Everything the run writes stays in the build folders: the source tree is
# left as it was (the fuzz runs keep what they find in build-asan/fuzz/;
# scripts/fuzz-merge.sh takes it into fuzz/corpus/ on purpose), nothing
# outside the checkout changes but the run's temporary folder, which is
# removed, and the script can run again in the same checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The run's own temporary folder, removed when it ends however it ends: the
# tests' temporary folders (TMPDIR; a killed test leaves its own behind) and
# Qt's runtime folder (XDG_RUNTIME_DIR, which Qt otherwise makes as
# /tmp/runtime-<user>) for what runs outside ctest (the fuzz targets that
# open a window, the unprivileged run) go there; ctest gives the window tests
# tests/runtime in the build folder. It is open to others for the
# unprivileged run below, which has a folder of its own inside it.
run="$(mktemp -d)"
trap 'rm -rf "$run"' EXIT
chmod 711 "$run"
mkdir -m 700 "$run/runtime"
# Tests that save as another user (root dropping to nobody) reach their own
# folders inside it, which they open to that user; it cannot be listed.
mkdir -m 711 "$run/tmp"
export TMPDIR="$run/tmp" XDG_RUNTIME_DIR="$run/runtime"
J="$(nproc)"
# Most tests wait on a line, a program or a time-out rather than compute.
TJ="$((J * 2))"
FUZZ_SECONDS="${FUZZ_SECONDS:-5}"
export QT_QPA_PLATFORM=offscreen
stage() { echo "== $* ($(date -u +%T))"; }
COMMON=(-G Ninja -DZEM_WERROR=ON -DZEM_TEST_DISCOVERY=OFF -DZEM_TEST_FLAGS=-O0 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)

stage "build: clang, AddressSanitizer + UndefinedBehaviorSanitizer, fuzz targets"
# Line tables are enough for the sanitizers' stacks and much cheaper to build.
cmake -S . -B build-asan "${COMMON[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DZEM_SANITIZE=address -DZEM_FUZZ=ON \
      -DZEM_UNITY=ON >/dev/null
cmake --build build-asan -j"$J"

stage "test sources on their own, file-scope names within a test program"
# The build above compiles the test programs a few sources to a unit, the
# shipped build file by file: scripts/check-units.py compiles each test
# source on its own and checks that no name at file scope can change which
# function a neighbour's call picks.
python3 scripts/check-units.py build-asan "$J"

stage "whole suite (AddressSanitizer + UndefinedBehaviorSanitizer)"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest -j"$TJ" --output-on-failure -L lib)
# Qt keeps caches for the life of the process: leaks are checked in the
# library tests above, not in the windows.
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest -j"$TJ" --output-on-failure -L app)

if [ "$(id -u)" -eq 0 ]; then
  stage "port, file and program tests as an unprivileged user"
  # Tests that are skipped as root (unreadable files, folders that cannot be
  # written) run as "nobody", from a copy of the test programs and the
  # programs they start (which they find one folder above their own), in a
  # temporary folder that user owns; its files go there too.
  tmp="$run/nobody"
  mkdir -p "$tmp/tests" "$tmp/home" "$tmp/tmp"
  tests="$(cd build-asan && ctest -N -L 'port|file|program' | sed -n 's/^ *Test *#[0-9]*: [^.]*\.//p' | sort -u)"
  # A program that ctest runs in parts (<program>#<part>of<parts>) is
  # copied once and run in the same parts.
  for t in $(printf '%s\n' $tests | sed 's/#.*//' | sort -u); do cp build-asan/tests/"$t" "$tmp/tests/"; done
  cp build-asan/telmont build-asan/pendrel "$tmp/"
  chown -R nobody: "$tmp"
  chmod 755 "$tmp"
  # One test program per process, as ctest runs them; every failure is shown.
  chmod 700 "$tmp/tmp"
  printf '%s\n' $tests | runuser -u nobody -- env HOME="$tmp/home" TMPDIR="$tmp/tmp" XDG_RUNTIME_DIR="$tmp/tmp" \
      QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS="$UBSAN_OPTIONS" ASAN_OPTIONS=detect_leaks=0 \
      xargs -P "$TJ" -I{} bash -c 'cd "$1/tests" && p="${2%%#*}" &&
        if [ "$p" != "$2" ]; then k="${2#*#}"; export GTEST_SHARD_INDEX="${k%of*}" GTEST_TOTAL_SHARDS="${k#*of}"; fi &&
        out="$(timeout 1200 ./"$p" --gtest_brief=1 2>&1)" &&
        echo "passed: $2" || { printf "%s\nFAILED: %s\n" "$out" "$2"; exit 1; }' _ "$tmp" {}
  rm -rf "$tmp"
else
  # As any other user the suite above already ran unprivileged.
  stage "port, file and program tests as an unprivileged user: not run again, the suite above ran unprivileged"
fi

stage "fuzz targets (${FUZZ_SECONDS}s each, $J at a time)"
find build-asan/fuzz -maxdepth 1 -type f -executable -name 'fuzz_*' | sort |
  xargs -P "$J" -n 1 scripts/fuzz-run.sh "$FUZZ_SECONDS"

stage "build: gcc -O2 (as shipped), ThreadSanitizer"
# The flags of a RelWithDebInfo build, as scripts/build.sh ships it, with line
# tables only. The test programs, which are not shipped, compile a few
# sources to a unit.
cmake -S . -B build-gcc-tsan "${COMMON[@]}" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
      -DZEM_BENCH=OFF -DZEM_SANITIZE=thread -DZEM_UNITY_TESTS=ON >/dev/null
cmake --build build-gcc-tsan -j"$J"

stage "library and window tests (gcc -O2, ThreadSanitizer)"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-qt.supp"
(cd build-gcc-tsan && ctest -j"$TJ" --output-on-failure -L lib)
(cd build-gcc-tsan && ctest -j"$TJ" --output-on-failure -L app)
stage "build: gcc -O2 (as shipped), no sanitizer: the answer ledger's model check"
# Under the sanitizers each of its combinations costs 15 to 50 times as
# much, so those runs go through an evenly spread share of them; here it
# goes through every one (about 180 s on one core), in the radio module's build.
cmake -S . -B build-gcc-model -G Ninja -DZEM_WERROR=ON -DZEM_TEST_DISCOVERY=OFF -DCMAKE_C_COMPILER=gcc \
      -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g0 -DNDEBUG" \
      -DZEM_APPS=OFF -DZEM_BENCH=OFF -DZEM_UNITY=ON -DZEM_TEST_BUILDS=configurator >/dev/null
cmake --build build-gcc-model -j"$J" --target test_radio_configurator
# Its combinations are independent: one part of them on each core.
parts=()
for i in $(seq 0 $((J - 1))); do
  GTEST_TOTAL_SHARDS="$J" GTEST_SHARD_INDEX="$i" \
    build-gcc-model/tests/test_radio_configurator --gtest_brief=1 --gtest_filter='AnswerModel*' &
  parts+=($!)
done
for p in "${parts[@]}"; do wait "$p"; done
stage "done"
