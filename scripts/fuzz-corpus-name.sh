#!/usr/bin/env bash
# fuzz-corpus-name.sh TARGET: the name of the kept corpus (fuzz/corpus/<name>)
# of a fuzz target: its name without "fuzz_", and without the build's name
# for a target built against both builds, which share one corpus.
set -euo pipefail
n="${1#fuzz_}"
n="${n%_configurator}"
echo "${n%_updater}"
