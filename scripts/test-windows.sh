#!/usr/bin/env bash
# Cross-builds the platform layer and its tests for 64-bit Windows with
# MinGW-w64 and runs the tests under Wine, in a Wine prefix of the build
# folder's own. Ends with GoogleTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-windows
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release \
    -DKOREKTA_PLATFORM_ONLY=ON \
    -DKOREKTA_WERROR=ON
cmake --build "$build"

wine=/usr/lib/wine/wine64
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# A fresh prefix is made on first use; the server is stopped at the end so
# that nothing outlives the run.
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
"$wine" "$build/test_platform.exe"
