#!/usr/bin/env bash
# install and uninstall on programs lists of 1 to 16 MB: the time per MB beside the smallest list's, which a
# linear edit keeps near 1. Run after building the host preset: bench/install_list.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/host
rounds=${1:-5}
work=$(mktemp -d "$build/install-list.XXXXXX")
trap 'rm -rf "$work"' EXIT
sizes=(1 4 16)
cp "$build/demo-show" "$work/show"
for mb in "${sizes[@]}"; do
  # As XScreenSaver's settings write the list: one program a line.
  python3 - "$work/list-$mb" "$mb" <<'EOF'
import sys
path, mb = sys.argv[1], int(sys.argv[2])
out = ["mode:\t\trandom\n", "selected:\t-1\n", "programs:\t\t\t\t\t\t\t\t      \\\n"]
size, n = 0, 0
while size < mb << 20:
    line = '  "Mode %d"  /usr/libexec/xscreensaver/mode%d --root\t\t\t\t    \\n\\\n' % (n, n)
    out.append(line)
    size += len(line)
    n += 1
open(path, "w").write("".join(out) + "\n")
EOF
done
seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); awk "BEGIN { print $end - $start }"; }
tool() { HOME="$work/home" XDG_DATA_HOME= "$build/quillbrook-show" "$@" --settings-dir="$work/config"; }
declare -A install uninstall
# Interleaved: every size once a round, so that the machine's load falls on all of them alike.
for ((round = 0; round < rounds; round++)); do
  for mb in "${sizes[@]}"; do
    rm -rf "$work/home" "$work/config" && mkdir -p "$work/home" "$work/config"
    cp "$work/list-$mb" "$work/home/.xscreensaver"
    install[$mb]+="$(seconds tool install "$work/show") "
    uninstall[$mb]+="$(seconds tool uninstall "$work/show") "
    cmp -s "$work/list-$mb" "$work/home/.xscreensaver" || { echo "the $mb MB list did not come back" >&2; exit 1; }
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); medians of $rounds rounds"
base_i=$(echo "${install[1]}" | median) base_u=$(echo "${uninstall[1]}" | median)
for mb in "${sizes[@]}"; do
  i=$(echo "${install[$mb]}" | median) u=$(echo "${uninstall[$mb]}" | median)
  printf "%3d MB: install %6.3f s (per MB %5.2f x the 1 MB list's), uninstall %6.3f s (%5.2f x)\n" "$mb" "$i" \
    "$(awk "BEGIN { print $i / $mb / $base_i }")" "$u" "$(awk "BEGIN { print $u / $mb / $base_u }")"
done
