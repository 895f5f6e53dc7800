#!/usr/bin/env bash
# Installs what is missing, builds, then runs the sample host under Wine on a private prefix and
# an Xvfb display of its own. The host's report and any screenshot land in build/demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

source "$root/scripts/env.sh"
testenv_start "$build"
mkdir -p "$build/demo"
cd "$build/bin"
wine ./glide_host.exe "$@" --out "$(winepath -w "$build/demo" 2>/dev/null || echo .)"
