#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, in two clang builds,
# both with warnings as errors for src/ and tools/:
#   1. AddressSanitizer + UndefinedBehaviorSanitizer, with the fuzz
#      instrumentation in the library: everything is built (both builds of
#      the library, the programs, devsim, the tests, the benchmarks, the fuzz
#      targets); the whole suite runs, then its port, file and program tests
#      again as an unprivileged user, then every fuzz target for a few
#      seconds from its corpus in fuzz/corpus, and what the runs found is
#      merged back into that corpus;
#   2. ThreadSanitizer: both builds' library tests (but the adapter tables',
#      which start no thread) and both programs' window tests.
# Each test program runs as one process (ZEM_TEST_DISCOVERY=OFF): starting a
# sanitized process per test case costs more than the tests themselves. The
# tests are compiled without optimization: compiled once, run once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
J="$(nproc)"
# Most tests wait on a line, a program or a time-out rather than compute.
TJ="$((J * 2))"
FUZZ_SECONDS="${FUZZ_SECONDS:-5}"
export QT_QPA_PLATFORM=offscreen
stage() { echo "== $* ($(date -u +%T))"; }
export CC=clang CXX=clang++
COMMON=(-G Ninja -DZEM_WERROR=ON -DZEM_TEST_DISCOVERY=OFF -DZEM_TEST_FLAGS=-O0 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)

stage "build: AddressSanitizer + UndefinedBehaviorSanitizer, fuzz targets"
# Line tables are enough for the sanitizers' stacks and much cheaper to build.
cmake -S . -B build-asan "${COMMON[@]}" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DZEM_SANITIZE=address -DZEM_FUZZ=ON >/dev/null
cmake --build build-asan -j"$J"

stage "whole suite (AddressSanitizer + UndefinedBehaviorSanitizer)"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest -j"$TJ" --output-on-failure -L lib)
# Qt keeps caches for the life of the process: leaks are checked in the
# library tests above, not in the windows.
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest -j"$TJ" --output-on-failure -L app)

stage "port, file and program tests as an unprivileged user"
if [ "$(id -u)" -eq 0 ]; then
  user=zemtest
  id -u "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
  # The tree readable, and every folder above it passable, for that user.
  chmod -R a+rX .
  mkdir -p build-asan/Testing && chown -R "$user" build-asan/Testing
  d="$PWD"
  while [ "$d" != "/" ]; do chmod o+x "$d"; d="$(dirname "$d")"; done
  runuser -u "$user" -- env HOME="/home/$user" QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS="$UBSAN_OPTIONS" \
    ASAN_OPTIONS=detect_leaks=0 bash -c "cd '$PWD/build-asan' && ctest -j'$TJ' --output-on-failure -L 'port|file|program'"
else
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest -j"$TJ" --output-on-failure -L 'port|file|program')
fi

stage "fuzz targets (${FUZZ_SECONDS}s each, $J at a time)"
ls build-asan/fuzz/fuzz_* | xargs -P "$J" -n 1 scripts/fuzz-run.sh "$FUZZ_SECONDS"

stage "build: ThreadSanitizer"
TSAN_TARGETS=(test_platform_configurator test_platform_updater test_core_configurator test_core_updater
  test_controller_configurator test_controller_updater test_radio_configurator test_radio_updater
  test_configurator_configurator test_configurator_updater test_updater_configurator test_updater_updater
  test_devsim_configurator test_devsim_updater test_gui test_telmont_app test_pendrel_app)
cmake -S . -B build-tsan "${COMMON[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
      -DZEM_BENCH=OFF -DZEM_SANITIZE=thread >/dev/null
cmake --build build-tsan -j"$J" --target "${TSAN_TARGETS[@]}"

stage "library and window tests (ThreadSanitizer)"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
   ctest -j"$TJ" --output-on-failure -L lib -LE adapters)
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/../scripts/tsan-qt.supp" \
   ctest -j"$TJ" --output-on-failure -L app)
stage "done"
