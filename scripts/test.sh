#!/usr/bin/env bash
# The one command that installs, builds and runs every test on a fresh machine:
# a Debug build with AddressSanitizer, UndefinedBehaviorSanitizer and -Werror
# (the benchmarks are built too, so that they keep compiling).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DKOREKTA_SANITIZE=ON \
    -DKOREKTA_WERROR=ON \
    -DKOREKTA_BUILD_BENCH=ON
cmake --build "$build"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
ctest --output-on-failure --timeout 600
cd ..

# The platform layer for Windows, cross-built with MinGW and run under Wine.
bash scripts/test-windows.sh
