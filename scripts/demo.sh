#!/usr/bin/env bash
# Installs what is missing, builds, then runs the sample host under Wine on a private prefix and
# an Xvfb display of its own. The host's report and any screenshot land in build/demo/.
set -euo pipefail
source "$(dirname "$0")/env.sh"
testenv_prepare
mkdir -p "$TESTENV_BUILD/demo"
cd "$TESTENV_BUILD/bin"
wine ./glide_host.exe --out "$(winepath -w "$TESTENV_BUILD/demo")" "$@"
