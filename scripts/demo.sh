#!/usr/bin/env bash
# Installs what is missing, builds Pendrel and the device simulator, and runs
# the main job: an unattended firmware upload into a simulated ZOLV device.
#
# devsim plays a ZOLV device whose main program listens at 57600 baud on a
# pseudo-terminal. Pendrel, started from its command line, finds the speed
# (trying 115200 first), switches the device into its boot loader, moves the
# loader to high speed, uploads a freshly generated ".fw" file in 256 blocks,
# records the station and leaves the loader; then it closes its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target pendrel devsim

work=$(mktemp -d)
devsim_pid=""
cleanup() {
  [ -n "$devsim_pid" ] && kill "$devsim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A firmware file: the 32768-byte program image and a 4-byte trailer.
head -c 32772 /dev/urandom > "$work/demo.fw"

build/devsim zolv --expect "$work/demo.fw" > "$work/devsim.out" &
devsim_pid=$!
for _ in $(seq 100); do
  [ -s "$work/devsim.out" ] && break
  sleep 0.05
done
pty=$(head -n 1 "$work/devsim.out")
echo "devsim: ZOLV device (main program at 57600 baud) on $pty"

# No display: Qt's offscreen platform runs the window all the same.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
# A copy of the program keeps its settings file (pendrel.settings, beside
# the program) out of the build folder.
cp build/pendrel "$work/pendrel"
echo "running: pendrel -Port=$pty -BR=Auto -Firmware=$work/demo.fw -Mode=Auto -CloseIfOK"
set +e
# Without a display the run's log goes to standard error and the program
# ends after it; with one, a failed run leaves the window open with its log
# (the time-out ends it).
timeout 120 "$work/pendrel" "-Port=$pty" -BR=Auto "-Firmware=$work/demo.fw" -Mode=Auto -CloseIfOK
status=$?
set -e
sleep 0.2
echo "devsim reports: $(tail -n +2 "$work/devsim.out" | tr '\n' ' ')"
case $status in
  0) echo "pendrel exit status: 0 (upload finished, window closed)" ;;
  124) echo "pendrel exit status: 124 (no success within 120 s: stopped by the time-out)" ;;
  *) echo "pendrel exit status: $status (the run failed)" ;;
esac
exit $status
