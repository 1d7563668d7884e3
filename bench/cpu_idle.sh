#!/usr/bin/env bash
# CPU use of an idle ovkara (simulated devices, capture off) over a window, as percent of
# one core: headless, and with the dashboard in a tmux terminal.
#   bench/cpu_idle.sh [seconds]      (default 20; needs a release build: scripts/run builds one)
set -euo pipefail
cd "$(dirname "$0")/.."
window="${1:-20}"
bin=build/release/app/ovkara
[ -x "$bin" ] || { echo "build first: cmake --build build/release --target ovkara" >&2; exit 1; }
work=$(mktemp -d)
trap 'tmux -L ovk-bench kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
printf '[Paths]\noutput_dir = %s/img\n' "$work" >"$work/config.ini"
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
measure() {  # measure <pid> <label>
  local pid="$1" a b
  sleep 2  # let start-up finish
  a=$(ticks "$pid")
  sleep "$window"
  b=$(ticks "$pid")
  awk -v d=$((b - a)) -v hz="$hz" -v w="$window" -v l="$2" \
    'BEGIN { printf "%-10s %6.2f %% of one core over %d s\n", l, 100 * d / hz / w, w }'
}

# Headless: standard input stays open and idle.
mkfifo "$work/in"
"$bin" --config "$work/config.ini" --mock-serial --mock-camera --no-mqtt --no-tui <"$work/in" >/dev/null 2>&1 &
pid=$!
exec 3>"$work/in"
measure "$pid" headless
echo exit >&3
exec 3>&-
wait "$pid" || true

# Dashboard in a real terminal.
tmux -L ovk-bench new-session -d -x 160 -y 50 \
  "$bin --config $work/config.ini --mock-serial --mock-camera --no-mqtt --tui; sleep 1"
for _ in $(seq 50); do
  pid=$(pgrep -n -f "$bin --config $work/config.ini" || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
measure "$pid" dashboard
tmux -L ovk-bench send-keys q
sleep 1
