#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job against the device
# simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build/devsim demo
