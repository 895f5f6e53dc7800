#!/usr/bin/env bash
# Builds, then runs the benchmarks under Wine on the private prefix and Xvfb display of the test
# environment: triangles per second of the library and the direct path, the 3DF fuzz run, the
# depth access, the frame-buffer movies, texel conversion against memcpy, the eviction scan of
# the texture records, the extension buffers' frames, the memory kept per open/close cycle and
# per load/free cycle of the DLL.
set -euo pipefail
source "$(dirname "$0")/env.sh"
# A build tree configured before bench/ existed learns of it on a fresh configure.
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
if [ -f "$build/CMakeCache.txt" ] && ! grep -q bench_triangles "$build/Makefile" 2>/dev/null; then
    cmake "$build" >/dev/null
fi
testenv_prepare
cd "$TESTENV_BUILD/bin"
wine ./bench_triangles.exe "$@"
wine ./bench_gu3df_fuzz.exe
wine ./bench_depth.exe
wine ./bench_framebuffer.exe
wine ./bench_textures.exe
wine ./bench_texture_records.exe
wine ./bench_ext_buffers.exe
wine ./bench_open_close.exe
wine ./bench_load_free.exe
