#!/usr/bin/env bash
# CPU and frames a second of the Windows player's show under Wine at 640 x 480, for one or more players
# side by side: each round runs every player in turn on the same screen, so that the machine's load
# falls on all of them alike; the figures are the medians over the rounds.
#
#   bench/wine_show_cpu.sh [-s SECONDS] [-r ROUNDS] [PLAYER.scr|BOUND.exe...]   (defaults: 20 s, 3 rounds,
#       build/windows/QuillbrookAnimator.scr beside build/windows/wine-flip-bound.exe and
#       build/windows/wine-rect-bound.exe)
#
# A player is packed with a one-letter show; a program ending in .exe runs as it is: the bound
# (bench/peers/wine_flip_bound.cpp) flips a black frame with a red square moving as the letter does,
# the least any show that flips costs there, so that the player's own share is the difference; its
# second build presents the same frames by copying only the rectangle that changed.
#
# The share of one core is the user and system time of the process that runs the player over the
# seconds. The frames a second come from the banner: a one-letter message moving one pixel a frame,
# seen in up to three screenshots at each end of about 8 s (the moment of each is the middle of its
# xwd call). Displays come from QB_TEST_DISPLAYS, as for the process tests; everything made stays in
# build/ and is removed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
rounds=3
while getopts s:r: option; do
  case $option in
    s) seconds=$OPTARG ;;
    r) rounds=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
players=("$@")
[ ${#players[@]} -gt 0 ] || players=(build/windows/QuillbrookAnimator.scr build/windows/wine-flip-bound.exe
                                     build/windows/wine-rect-bound.exe)
tool=build/host/quillbrook-show
picture=build/host/demo-picture.gif
for f in "$tool" "$picture" "${players[@]}"; do
  [ -e "$f" ] || { echo "$f is missing: build the host and windows presets first" >&2; exit 1; }
done
for p in wine Xvfb xwd xdotool; do
  command -v $p >/dev/null || { echo "$p is not installed (scripts/setup.sh)" >&2; exit 1; }
done

range=${QB_TEST_DISPLAYS:-20-59}
first=${range%-*}
last=${range#*-}
mkdir -p build
work=$(mktemp -d "${PWD}/build/wine-show-cpu.XXXXXX")
xvfb=
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A 24-bit screen of 640 x 480 on the first free number of the range.
for ((n = first; n <= last; n++)); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
  Xvfb ":$n" -screen 0 640x480x24 -nolisten tcp -noreset -displayfd 1 >"$work/ready" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/ready" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/ready" ] && break
  kill "$xvfb" 2>/dev/null || true
  xvfb=
done
[ -n "$xvfb" ] || { echo "no free display in $range" >&2; exit 1; }
export DISPLAY=:$n

# A prefix with a 640 x 480 virtual desktop and the GDI renderer (exact colours, SetDisplayMode works).
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 640x480 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d gdi /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -p 2>/dev/null

hz=$(getconf CLK_TCK)
now() { date +%s.%N; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }

# The leftmost column of the screen that shows pure red (the banner's colour), or -1; the middle of
# the xwd call's time on the second line.
look() {
  local before after
  before=$(now)
  xwd -root -silent >"$work/shot.xwd" 2>/dev/null || { echo -1; echo "$before"; return; }
  after=$(now)
  python3 - "$work/shot.xwd" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
header, = struct.unpack('>I', data[:4])
width, height = struct.unpack('>II', data[16:24])
bpl, = struct.unpack('>I', data[48:52])
ncolors, = struct.unpack('>I', data[76:80])
start = header + 12 * ncolors
left = -1
for y in range(min(height, 100)):  # the banner runs along the top
    row = data[start + y * bpl:start + y * bpl + 4 * width]
    at = row.find(b'\x00\x00\xff\x00')
    while at >= 0 and at % 4:
        at = row.find(b'\x00\x00\xff\x00', at + 1)
    if at >= 0 and (left < 0 or at // 4 < left):
        left = at // 4
print(left)
EOF
  echo "$before $after" | awk '{printf "%.3f\n", ($1 + $2) / 2}'
}

# One run of a player: prints "CPU-PERCENT FRAMES-A-SECOND".
run() {
  local player=$1 show=$work/show.scr
  rm -f "$show"
  if [[ $player == *.exe ]]; then
    # A bound (build/windows/wine-flip-bound.exe) runs as it is: its square stands for the letter.
    cp "$player" "$work/show.exe"
    show=$work/show.exe
  else
    "$tool" pack --template "$player" --image "$picture" --message I --speed 1 --place top \
      --text-colour '#ff0000' --background '#000000' -o "$show" >/dev/null
  fi
  wine "$show" /s </dev/null >/dev/null 2>&1 &
  program=$!
  # The banner's letter entering at the right edge: the show is running.
  local x0=-1 t0 deadline=$((SECONDS + 30)) out
  while [ $SECONDS -lt $deadline ]; do
    out=$(look)
    x0=${out%%$'\n'*}
    t0=${out##*$'\n'}
    [ "$x0" -ge 600 ] && break
    sleep 0.05
  done
  if [ "$x0" -lt 600 ]; then
    echo "no banner letter near the right edge" >&2
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=
    echo "- -"
    return
  fi
  # The process that runs the player: wine's own process once it has become the loader, else its child.
  local pid=$program
  local child
  child=$(pgrep -P "$program" | head -1 || true)
  [ "$(ticks "$pid")" -lt 2 ] && [ -n "$child" ] && pid=$child
  local c0 c1 start end
  c0=$(ticks "$pid")
  start=$(now)
  # Two more screenshots at the start and up to three 8 s later, before the letter can reach the left
  # edge: the moments of the means are closer than those of one.
  local i xs=$x0 ts=$t0
  for i in 1 2; do
    out=$(look)
    xs="$xs ${out%%$'\n'*}"
    ts="$ts ${out##*$'\n'}"
  done
  sleep "$(awk -v t0="$t0" -v n="$(now)" 'BEGIN {d = t0 + 8 - n; print (d > 0 ? d : 0)}')"
  local xe= te=
  for i in 1 2 3; do
    out=$(look)
    xe="$xe ${out%%$'\n'*}"
    te="$te ${out##*$'\n'}"
    awk -v t0="$t0" -v n="$(now)" 'BEGIN {exit !(n - t0 > 9)}' && break
  done
  sleep "$(echo "$seconds" | awk -v s="$start" -v n="$(now)" '{d = $1 - (n - s); print (d > 0 ? d : 0)}')"
  c1=$(ticks "$pid")
  end=$(now)
  xdotool key a >/dev/null 2>&1 || true
  for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.05; done
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=
  awk -v c0="$c0" -v c1="$c1" -v hz="$hz" -v s="$start" -v e="$end" -v xs="$xs" -v ts="$ts" -v xe="$xe" -v te="$te" \
    'function mean(list,  a, n, i, sum) {n = split(list, a, " "); for (i = 1; i <= n; i++) sum += a[i]; return sum / n}
     BEGIN {fps = (mean(xs) - mean(xe)) / (mean(te) - mean(ts))
            printf "%.1f %.2f\n", 100 * (c1 - c0) / hz / (e - s), (xe ~ /-1/ ? -1 : fps)}'
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; r++)); do
  for player in "${players[@]}"; do
    echo "$player $(run "$player")" | tee -a "$work/results"
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians over $rounds rounds (% of a core over $seconds s, frames a second):"
for player in "${players[@]}"; do
  awk -v p="$player" '$1 == p && $2 != "-" {print $2, $3}' "$work/results" | sort -n | awk -v p="$player" \
    '{c[NR] = $1; f[NR] = $2} END {n = NR; asort_c = 0
      # medians of each column on its own
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) { if (c[j] < c[i]) {t = c[i]; c[i] = c[j]; c[j] = t}
                                                              if (f[j] < f[i]) {t = f[i]; f[i] = f[j]; f[j] = t} }
      m = int((n + 1) / 2); printf "%s  cpu %s %%  fps %s  (n=%d)\n", p, c[m], f[m], n}'
done
