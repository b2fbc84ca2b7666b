#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (Xvfb for the
# program test under a real X server), if missing, and
# the Russian UTF-8 locale that the log's number format is tested under.
set -euo pipefail
PKGS="cmake ninja-build g++ clang libclang-rt-14-dev qt6-base-dev qt6-translations-l10n lld libgtest-dev libgmock-dev libbenchmark-dev locales xvfb python3 llvm"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
fi
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  $SUDO localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 || echo "note: could not add the ru_RU.UTF-8 locale"
fi
