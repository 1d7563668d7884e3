#!/usr/bin/env bash
# Resident memory of ovkara capturing at "set fps 20" on the simulated devices, each
# minute of the run, with the frames taken, the images written and the pipeline's backlog.
#   bench/memory_soak.sh [minutes]   (default 10; needs a release build)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-10}"
bin=build/release/app/ovkara
[ -x "$bin" ] || { echo "build first: cmake --build build/release --target ovkara" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Paths]\noutput_dir = %s/img\n' "$work" >"$work/config.ini"
mkfifo "$work/in"
"$bin" --config "$work/config.ini" --mock-serial --mock-camera --no-mqtt --no-tui --trace camera <"$work/in" >"$work/log" 2>&1 &
pid=$!
exec 3>"$work/in"
echo "set fps 20" >&3
echo "start" >&3

rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status"; }
report() {
  local n f
  n=$(find "$work/img" -name '*.jxl' | wc -l)
  f=$(grep -c 'RX frame cam0' "$work/log" || true)
  printf '%-8s RSS %7d KiB, %6d frames taken, %6d images written, backlog %d\n' \
    "$1" "$(rss)" "$f" "$n" $((f - n))
}
for m in $(seq "$minutes"); do
  sleep 60
  report "$m min"
done
echo exit >&3
exec 3>&-
wait "$pid"
