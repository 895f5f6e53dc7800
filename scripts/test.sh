#!/usr/bin/env bash
# Installs what is missing, builds, then runs every test program under Wine on a private
# prefix and an Xvfb display of its own. Arguments are passed to ctest (e.g. -R api).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

source "$root/scripts/env.sh"
testenv_start "$build"
cd "$build"
ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
