#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. both builds' library tests and both programs' window tests under
#      AddressSanitizer + UndefinedBehaviorSanitizer,
#   2. the same under ThreadSanitizer,
#   3. every fuzz target (clang, libFuzzer) for a few seconds from its corpus
#      in fuzz/corpus, and what the run found merged back into that corpus,
#   4. the whole suite on the normal build, compiled with warnings as errors,
#      and its port, file and program tests again as an unprivileged user.
# Each stage builds only the targets it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
J="$(nproc)"
FUZZ_SECONDS="${FUZZ_SECONDS:-5}"
export QT_QPA_PLATFORM=offscreen
stage() { echo "== $* ($(date -u +%T))"; }

# Library tests of both builds and the two programs' window tests.
SANITIZED_TARGETS=(test_platform_configurator test_platform_updater test_core_configurator test_core_updater
  test_adapters_configurator test_adapters_updater test_controller_configurator test_controller_updater
  test_radio_configurator test_radio_updater test_configurator_configurator test_configurator_updater
  test_updater_configurator test_updater_updater test_devsim_configurator test_devsim_updater
  test_gui test_telmont_app test_pendrel_app)

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
# Line tables are enough for the sanitizers' stacks and much cheaper to build.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DZEM_BENCH=OFF \
      -DZEM_SANITIZE=address >/dev/null
cmake --build build-asan -j"$J" --target "${SANITIZED_TARGETS[@]}"
(cd build-asan && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
   ctest -j"$J" --output-on-failure -L lib)
# Qt keeps caches for the life of the process: leaks are checked in the
# library tests above, not in the windows.
(cd build-asan && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=0 \
   ctest -j"$J" --output-on-failure -L app)

stage "ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
      -DZEM_BENCH=OFF -DZEM_SANITIZE=thread >/dev/null
cmake --build build-tsan -j"$J" --target "${SANITIZED_TARGETS[@]}"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
   ctest -j"$J" --output-on-failure -L lib)
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/../scripts/tsan-qt.supp" \
   ctest -j"$J" --output-on-failure -L app)

stage "fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZEM_APPS=OFF -DZEM_BENCH=OFF -DZEM_TESTS=OFF -DZEM_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$J"
for f in build-fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  n="$(basename "$f")"
  corpus="fuzz/corpus/${n#fuzz_}"
  work="build-fuzz/corpus-$n"
  mkdir -p "$corpus" "$work"
  echo "-- $n (${FUZZ_SECONDS}s)"
  "$f" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "$work" "$corpus" 2>"build-fuzz/$n.log" \
    || { tail -50 "build-fuzz/$n.log"; exit 1; }
  # What the run found that covers something new joins the kept corpus.
  "$f" -merge=1 "$corpus" "$work" 2>>"build-fuzz/$n.log" >/dev/null \
    || { tail -50 "build-fuzz/$n.log"; exit 1; }
done

stage "whole suite"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_WERROR=ON >/dev/null
cmake --build build -j"$J"
(cd build && ctest -j"$J" --output-on-failure)

stage "port, file and program tests as an unprivileged user"
if [ "$(id -u)" -eq 0 ]; then
  user=zemtest
  id -u "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
  # The tree readable, and every folder above it passable, for that user.
  chmod -R a+rX .
  mkdir -p build/Testing && chown -R "$user" build/Testing
  d="$PWD"
  while [ "$d" != "/" ]; do chmod o+x "$d"; d="$(dirname "$d")"; done
  runuser -u "$user" -- env HOME="/home/$user" QT_QPA_PLATFORM=offscreen \
    bash -c "cd '$PWD/build' && ctest -j'$J' --output-on-failure -L 'port|file|program'"
else
  (cd build && ctest -j"$J" --output-on-failure -L 'port|file|program')
fi
stage "done"
