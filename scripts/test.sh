#!/usr/bin/env bash
# Installs what is missing, builds, then runs every test program under Wine on a private
# prefix and an Xvfb display of its own. Arguments are passed to ctest (e.g. -R api, -j 4).
set -euo pipefail
source "$(dirname "$0")/env.sh"
testenv_prepare
cd "$TESTENV_BUILD"

# At most 8 programs at once: each brings its own Wine process and software rasterizer.
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# The wineserver kills (SIGKILL) a process whose Unix side has not finished exiting one second
# after its last thread ended; on a busy machine a program whose tests all passed can end that
# way, which ctest reports as "Subprocess killed". Such programs, and only those, run again
# (twice at most); every other failure stands.
log="$TESTENV_BUILD/Testing/test_run.log"
mkdir -p "$(dirname "$log")"
set +e
ctest --output-on-failure --timeout 300 -j "$jobs" "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
for again in 1 2; do
    [ "$rc" -eq 0 ] && break
    failed=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(.*\))$/\1 \2/p' "$log")
    [ -n "$failed" ] || break
    if printf '%s\n' "$failed" | grep -qv ' Subprocess killed$'; then
        break
    fi
    names=$(printf '%s\n' "$failed" | sed 's/ Subprocess killed$//' | paste -sd'|')
    echo "test.sh: killed by the wineserver at exit, run again: ${names//|/ }"
    ctest --output-on-failure --timeout 300 -j "$jobs" -R "^(${names})\$" 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
done
exit "$rc"
