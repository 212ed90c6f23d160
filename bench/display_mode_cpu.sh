#!/usr/bin/env bash
# CPU of the Linux player as an X screen-saver display mode, beside an XScreenSaver hack run the same way.
#
#   bench/display_mode_cpu.sh [SECONDS] [HACK]     (defaults: 20 s, fuzzyflakes from xscreensaver-data)
#
# Each program draws into its own 1920 x 1080 Xvfb screen (-root, as XScreenSaver starts them), both at
# once, so that the machine's load falls on both alike; the share of one core is its user and system
# time over the seconds, and the X server's share (which does the drawing requests' work) beside it.
# The player is then measured into windows of other sizes, which tells what the scaling costs, and
# headless (no present at all), which gives the system's own drawing per frame.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
hack=${2:-fuzzyflakes}
player=build/host/demo-show
hackPath=/usr/libexec/xscreensaver/$hack
[ -x "$player" ] || { echo "build the Linux player first (cmake --build build/host)" >&2; exit 1; }
[ -x "$hackPath" ] || { echo "$hackPath is missing: apt-get install xscreensaver-data" >&2; exit 1; }

range=${QB_TEST_DISPLAYS:-20-59}
first=${range%-*}
last=${range#*-}
work=$(mktemp -d "${PWD}/build/display-mode-cpu.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts an Xvfb of WIDTHxHEIGHT on the first free number of the range; prints ":N PID".
start_server() {
  local size=$1 n
  for ((n = first; n <= last; n++)); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset -displayfd 1 >"$work/ready$n" 2>/dev/null &
    local pid=$!
    for _ in $(seq 100); do
      [ -s "$work/ready$n" ] && { echo ":$n $pid"; return 0; }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
  done
  echo "no free display in $range" >&2
  return 1
}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
hz=$(getconf CLK_TCK)

# Runs the programs given as "DISPLAY-SIZE LABEL COMMAND..." lines, all at once, and reports each one.
measure() {
  local -a labels progs servers
  local line size label
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    read -r size label rest <<<"$line"
    read -r display server < <(start_server "$size")
    pids+=("$server")
    # shellcheck disable=SC2086
    DISPLAY=$display QB_HOST_SCREEN= $rest >/dev/null 2>&1 &
    pids+=($!)
    labels+=("$label ($size)")
    progs+=($!)
    servers+=("$server")
  done
  sleep 2  # past the start-up
  local -a before serverBefore
  for i in "${!progs[@]}"; do
    before[i]=$(ticks "${progs[i]}")
    serverBefore[i]=$(ticks "${servers[i]}")
  done
  sleep "$seconds"
  for i in "${!progs[@]}"; do
    local used=$(($(ticks "${progs[i]}") - before[i])) served=$(($(ticks "${servers[i]}") - serverBefore[i]))
    printf '%-34s %6.1f %% of a core   X server %6.1f %%   RSS %6d KiB\n' "${labels[i]}" \
      "$(echo "100 * $used / $hz / $seconds" | bc -l)" "$(echo "100 * $served / $hz / $seconds" | bc -l)" \
      "$(rss "${progs[i]}")"
    kill "${progs[i]}" "${servers[i]}" 2>/dev/null || true
  done
  for i in "${!progs[@]}"; do wait "${progs[i]}" "${servers[i]}" 2>/dev/null || true; done
}

echo "== side by side, $seconds s each, 1920x1080"
measure <<EOF
1920x1080 player $player -root
1920x1080 $hack $hackPath -root
EOF

echo "== the player into other screen sizes (scaling; the frame itself is 640x480 in every one)"
measure <<EOF
640x480 player $player -root
1280x960 player $player -root
EOF

# The system's own work per frame: headless, unpaced, a fixed number of frames.
frames=3000
start=$(date +%s.%N)
QB_HOST_SCREEN=headless QB_HOST_FRAMES=$frames "$player" /s >/dev/null 2>&1
end=$(date +%s.%N)
perFrame=$(echo "($end - $start) / $frames" | bc -l)
printf '%-34s %6.1f %% of a core at 60 frames a second (%.3f ms a frame, start-up included)\n' \
  "frame drawing alone (headless)" "$(echo "100 * 60 * $perFrame" | bc -l)" "$(echo "1000 * $perFrame" | bc -l)"
