#!/usr/bin/env bash
# The demonstration: installs, builds a Release build, lays out a demo
# workstation and update server, starts the FTP server on port 21 and opens
# the main window (under Xvfb, with screenshots and START pressed, where
# there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOREKTA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target korekta korekta-cli
exec bash scripts/demo_scenario.sh "$PWD/$build/bin/korekta" "$PWD/$build/bin/korekta-cli" "$@"
