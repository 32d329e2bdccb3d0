#!/usr/bin/env bash
# Builds a Release build and opens the main window. Without a display it
# starts a virtual one, takes a screenshot of the window and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOREKTA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
program="$PWD/$build/src/korekta"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$program"
fi

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids=("$xvfb")
cleanup() { kill "${pids[@]}" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

"$program" &
pids+=("$!")

window=""
for _ in $(seq 100); do
    window=$(xdotool search --name '^\*\*\*$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "demo: the main window did not appear" >&2
    exit 1
fi
sleep 1 # let the window paint

mkdir -p build/screenshots
shot="$PWD/build/screenshots/demo_main_window.png"
import -window "$window" "$shot"
echo "$shot"
