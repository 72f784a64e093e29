#!/bin/bash
# StartsUnderWeston.sh WESTON BIN_DIR WORK_DIR
# Starts a headless Wayland compositor with its GL renderer, then has the zone viewer write
# a frame of the demo valley through Qt's Wayland platform.
set -euo pipefail
weston="$1" bin="$2" work="$3"
rm -rf "$work"
mkdir -p "$work/runtime" "$work/config"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" HOME="$work"
unset DISPLAY
"$weston" --backend=headless-backend.so --use-gl --socket=tarvane-test --no-config \
    --width=1024 --height=768 >"$work/weston.log" 2>&1 &
compositor=$!
trap 'kill "$compositor" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/tarvane-test" ] && break
    kill -0 "$compositor" 2>/dev/null || { cat "$work/weston.log"; exit 1; }
    sleep 0.1
done
"$bin/tarvane-demo-world" "$work/world" >/dev/null
WAYLAND_DISPLAY=tarvane-test QT_QPA_PLATFORM=wayland "$bin/TarvaneZoneViewer" \
    --assets "$work/world" --zone qeynos --third-person --size 320x240 --screenshot "$work/frame.png"
[ -s "$work/frame.png" ] || { echo "no frame written"; exit 1; }
