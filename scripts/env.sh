# Test environment, sourced by test.sh and demo.sh: a private 32-bit Wine prefix in the build
# tree, a persistent wineserver and an Xvfb display on a free number, all torn down on exit.
# Call testenv_start after sourcing (or testenv_prepare, which installs and builds first); the
# EXIT trap stops what it started.

# Installs what is missing, builds, then starts the environment. Sets TESTENV_ROOT and
# TESTENV_BUILD.
testenv_prepare() {
    TESTENV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    TESTENV_BUILD="${BUILD_DIR:-$TESTENV_ROOT/build}"
    "$TESTENV_ROOT/scripts/setup.sh"
    "$TESTENV_ROOT/scripts/build.sh"
    testenv_start "$TESTENV_BUILD"
}

testenv_start() {
    local build_dir=$1
    export WINEPREFIX="$build_dir/wineprefix"
    export WINEARCH=win32
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset WINESERVER
    mkdir -p "$build_dir"

    # Xvfb on the first free display number from 90 up; a number another run takes first is
    # skipped.
    local n=90 i started=0
    while [ $started -eq 0 ] && [ $n -lt 190 ]; do
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
            n=$((n + 1))
            continue
        fi
        Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp >"$build_dir/xvfb.log" 2>&1 &
        TESTENV_XVFB_PID=$!
        for i in $(seq 1 100); do
            if [ -e "/tmp/.X11-unix/X$n" ]; then
                started=1
                break
            fi
            kill -0 "$TESTENV_XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        [ $started -eq 1 ] || { kill "$TESTENV_XVFB_PID" 2>/dev/null; n=$((n + 1)); }
    done
    if [ $started -eq 0 ]; then
        echo "testenv: no Xvfb display could be started" >&2
        cat "$build_dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$n"
    trap testenv_stop EXIT

    # A persistent wineserver for this prefix only, so every test process starts fast.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >"$build_dir/wineboot.log" 2>&1 || {
            echo "testenv: wineboot failed, see $build_dir/wineboot.log" >&2
            return 1
        }
        wineserver -w   # the server wineboot started exits on its own; wait for it
    fi
    wineserver -p
    # Start Wine's own services now, with their output going to a log: a service started by
    # the first test program would inherit that program's output pipe and hold it open.
    wine cmd.exe /c exit </dev/null >"$build_dir/wine-services.log" 2>&1 || true
}

testenv_stop() {
    # Stops the wineserver of this prefix only, then the display.
    if [ -n "${WINEPREFIX:-}" ]; then
        wineserver -k 2>/dev/null || true
    fi
    if [ -n "${TESTENV_XVFB_PID:-}" ]; then
        kill "$TESTENV_XVFB_PID" 2>/dev/null || true
        wait "$TESTENV_XVFB_PID" 2>/dev/null || true
        TESTENV_XVFB_PID=
    fi
}
