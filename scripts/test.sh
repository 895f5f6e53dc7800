#!/usr/bin/env bash
# Installs what is missing, builds, then runs every test program under Wine on a private
# prefix and an Xvfb display of its own. Arguments are passed to ctest (e.g. -R api).
set -euo pipefail
source "$(dirname "$0")/env.sh"
testenv_prepare
cd "$TESTENV_BUILD"
ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
