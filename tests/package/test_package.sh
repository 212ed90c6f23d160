#!/usr/bin/env bash
# The Debian package as a person installs it: built from the sources by scripts/package.sh (which fails on
# lintian's errors), installed with apt into a fresh Debian 12 root, and used there by a user who is not
# root: quillbrook-show packs a photo with no --template, XScreenSaver runs the package's display mode
# with the demo show and then with the show the user chose, mate-screensaver runs it too, and apt remove
# leaves the user's files. The root comes from debootstrap once per build tree (BUILD/package-test/base)
# and is copied afresh for every run. Needs root and the network to deb.debian.org; exit code 77 (skipped)
# without them. QB_DEBIAN_MIRROR names another Debian mirror for the root.
#   tests/package/test_package.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$(cd "${1:?usage: test_package.sh BUILD_DIR}" && pwd)/package-test
mirror=${QB_DEBIAN_MIRROR:-http://deb.debian.org/debian}
if [ "$(id -u)" != 0 ]; then echo "skipped: a Debian root is made and entered as root"; exit 77; fi
for tool in debootstrap unshare chroot convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
# The one display-number setting of the tests: the first of its range. The X server runs in a network
# namespace of its own, so no other test's server can hold the number.
display=${QB_TEST_DISPLAYS:-20-59}
display=${display%%-*}

step() { echo "== $* ($(date +%T))"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

step "building the package"
"$source_dir/scripts/package.sh" >"$work.package.log" 2>&1 || { cat "$work.package.log"; fail "scripts/package.sh"; }
deb=$(ls "$source_dir"/build/package/quillbrook_*.deb)
tail -n 3 "$work.package.log"

mkdir -p "$work"
if [ ! -e "$work/base/.complete" ]; then
  step "making a Debian 12 root with debootstrap (kept in $work/base for the next run)"
  rm -rf --one-file-system "$work/base"
  debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log"; fail "debootstrap"; }
  touch "$work/base/.complete"
fi
root=$work/root
rm -rf --one-file-system "$root"
cp -a "$work/base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
cp "$here/dominant_colour.pl" "$root/usr/local/bin/dominant-colour"
# A photo as a camera makes one: large, of many colours.
convert -size 1600x1200 plasma:fractal -seed 7 -quality 90 "$root/tmp/photo.jpg" 2>/dev/null ||
  convert -size 1600x1200 gradient:'#ff8000-#0040ff' -swirl 90 "$root/tmp/photo.jpg"

# Runs a script in the root: its own mount and process namespaces, so /proc and every process it
# starts go when it ends; with "offline" in a network namespace of its own too.
in_root() {
  local net=()
  [ "$1" = offline ] && net=(--net)
  shift
  unshare "${net[@]}" --mount --pid --fork --mount-proc="$root/proc" \
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 /bin/bash -euo pipefail -c "$@"
}

step "apt install ./$(basename "$deb")"
in_root online '
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q ./tmp/quillbrook_*.deb >/tmp/install.log 2>&1 || { cat /tmp/install.log; exit 1; }
  dpkg-query -W -f="\${Package}\n" | sort >/tmp/installed.txt
' || fail "apt-get install of the package"
grep -A200 "NEW packages will be installed" "$root/tmp/install.log" | sed -n '2,/^[0-9]/p' | head -n -1 >"$work/new.txt" || true
echo "$(wc -w <"$work/new.txt") packages came in, among them: $(grep -oE 'libsdl2[^ ]*|libx11-6|libfontconfig1|libfreetype6|libimagequant0|fonts-liberation2' "$work/new.txt" | tr '\n' ' ')"
if grep -E '^(gcc|g\+\+|cpp|clang|binutils|make|cmake|libc6-dev|.*-dev)$' "$root/tmp/installed.txt"; then
  fail "the package pulled in a compiler or a -dev package (above)"
fi

step "the test's own programs: Xvfb, XScreenSaver, mate-screensaver"
in_root online '
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -q --no-install-recommends xvfb x11-apps x11-utils xscreensaver mate-screensaver \
    dbus-x11 dbus-daemon libglib2.0-bin dconf-gsettings-backend dconf-service procps >/tmp/tools.log 2>&1 ||
    { cat /tmp/tools.log; exit 1; }
' || fail "installing the test's programs"

step "as a user: pack, XScreenSaver with the demo and with the chosen show, mate-screensaver, apt remove"
cat >"$root/tmp/as-user.sh" <<'EOF'
#!/bin/bash
# Run as root in the root; the user's steps run as "tester".
set -euo pipefail
display=:$1
useradd -m tester
as_tester() { runuser -u tester -- env HOME=/home/tester DISPLAY=$display "$@"; }
fail() { echo "FAILED: $*" >&2; exit 1; }
# Polls cmd until it succeeds, for at most $1 seconds.
poll() {
  local seconds=$1 start=$SECONDS
  shift
  until "$@"; do
    [ $((SECONDS - start)) -lt "$seconds" ] || return 1
    sleep 0.2
  done
}
background_of() { quillbrook-show info "$1" | sed -n 's/^colours *background index [0-9]* #\([0-9a-f]*\).*/\1/p'; }
# The screen's most common colour is colour (within a step of 4 in each channel, for the scaling), and
# the picture's colours are there beside it.
screen_shows() {
  read -r top share count < <(xwd -root -silent -display $display | /usr/local/bin/dominant-colour)
  local d
  for shift in 16 8 0; do
    d=$(( (0x$top >> shift & 255) - (0x$1 >> shift & 255) ))
    [ ${d#-} -le 4 ] || return 1
  done
  [ "$count" -ge 16 ]
}
last_screen() { xwd -root -silent -display $display | /usr/local/bin/dominant-colour; }

Xvfb $display -screen 0 640x480x24 -nolisten tcp -noreset >/tmp/xvfb.log 2>&1 &
poll 30 xdpyinfo -display $display >/dev/null 2>&1 || fail "Xvfb did not start: $(cat /tmp/xvfb.log)"

# quillbrook-show packs a photo with no --template.
cp /tmp/photo.jpg /home/tester/
chown tester: /home/tester/photo.jpg
as_tester quillbrook-show --version
as_tester quillbrook-show pack --image /home/tester/photo.jpg --message "My own show" --background '#802020' \
  -o /home/tester/my-show >/tmp/pack.log || { cat /tmp/pack.log; fail "pack"; }
as_tester test -x /home/tester/my-show || fail "the show is not a program"
as_tester quillbrook-show pack --template windows --image /home/tester/photo.jpg -o /home/tester/MyShow.scr \
  >/tmp/pack-windows.log || { cat /tmp/pack-windows.log; fail "pack --template windows"; }
as_tester quillbrook-show info /home/tester/MyShow.scr | grep -q "PE executable (Windows player)" ||
  fail "--template windows made no Windows show"
mine=$(background_of /home/tester/my-show)
demo=$(background_of /usr/libexec/xscreensaver/quillbrook)
[ -n "$mine" ] && [ -n "$demo" ] && [ "$mine" != "$demo" ] || fail "backgrounds: mine '$mine', the demo's '$demo'"
echo "backgrounds: the demo's #$demo, my show's #$mine"

# XScreenSaver lists the mode (the programs list of ~/.xscreensaver, with its description in the
# settings' folder, under the command's name) and runs it with the demo.
printf 'fade:\t\tFalse\nunfade:\t\tFalse\nlock:\t\tFalse\n' >/home/tester/.xscreensaver
chown tester: /home/tester/.xscreensaver
as_tester quillbrook-show install
grep -q '^  "QuillbrookAnimator"  /usr/libexec/xscreensaver/quillbrook --root' /home/tester/.xscreensaver ||
  fail "no display mode in ~/.xscreensaver: $(cat /home/tester/.xscreensaver)"
grep -q '<screensaver name="quillbrook" _label="QuillbrookAnimator">' /usr/share/xscreensaver/config/quillbrook.xml &&
  grep -q 'Plays the show you chose' /usr/share/xscreensaver/config/quillbrook.xml || fail "no description"
as_tester xscreensaver --no-splash >/tmp/xscreensaver.log 2>&1 &
poll 30 as_tester xscreensaver-command -time >/dev/null 2>&1 || fail "XScreenSaver did not start: $(cat /tmp/xscreensaver.log)"
as_tester xscreensaver-command -activate >/dev/null
poll 30 pgrep -u tester -x quillbrook >/dev/null || fail "XScreenSaver did not start the mode"
poll 30 screen_shows "$demo" || fail "the demo is not on the screen: $(last_screen)"
echo "XScreenSaver shows the demo: $(last_screen)"
xwd -root -silent -display $display >/tmp/screen-xscreensaver-demo.xwd

# The user's choice: the mode plays it from the next activation on.
as_tester quillbrook-show install /home/tester/my-show
as_tester xscreensaver-command -deactivate >/dev/null
poll 30 bash -c '! pgrep -x quillbrook >/dev/null' || fail "the mode outlived the deactivation"
as_tester xscreensaver-command -activate >/dev/null
poll 30 screen_shows "$mine" || fail "my show is not on the screen: $(last_screen)"
echo "XScreenSaver shows my show: $(last_screen)"
xwd -root -silent -display $display >/tmp/screen-xscreensaver-my-show.xwd
as_tester xscreensaver-command -exit >/dev/null
poll 30 bash -c '! pgrep -x xscreensaver >/dev/null' || fail "XScreenSaver did not end"
poll 30 bash -c '! pgrep -x quillbrook >/dev/null' || fail "the mode outlived XScreenSaver"

# mate-screensaver lists the mode among its themes (from the .desktop entry) and runs it: the theme
# is its id, and an id it does not list runs nothing.
! screen_shows "$mine" || fail "XScreenSaver's last frame is still on the screen"
as_tester dbus-run-session -- bash -c '
  set -e
  gsettings set org.mate.screensaver mode single
  gsettings set org.mate.screensaver themes "[\"screensavers-quillbrook\"]"
  gsettings set org.mate.screensaver lock-enabled false
  mate-screensaver --no-daemon >/tmp/mate.log 2>&1 &
  for i in $(seq 150); do mate-screensaver-command --query >/dev/null 2>&1 && break; sleep 0.2; done
  mate-screensaver-command --activate
  '"$(declare -f poll screen_shows last_screen); display=$display; mine=$mine"'
  poll 60 screen_shows "$mine" || { echo "FAILED: mate-screensaver does not show my show: $(last_screen)"; cat /tmp/mate.log; exit 1; }
  pgrep -u tester -x quillbrook >/dev/null || { echo "FAILED: the display mode does not run"; exit 1; }
  echo "mate-screensaver shows my show: $(last_screen)"
  xwd -root -silent -display $display >/tmp/screen-mate-my-show.xwd
  mate-screensaver-command --exit || true
' || fail "mate-screensaver"

# apt remove takes the package's files and leaves the user's.
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q quillbrook >/tmp/remove.log 2>&1 || { cat /tmp/remove.log; exit 1; }
[ ! -e /usr/libexec/xscreensaver/quillbrook ] || fail "the display mode is still there"
for kept in /home/tester/my-show /home/tester/.xscreensaver /home/tester/.config/quillbrook/show; do
  [ -e "$kept" ] || [ -L "$kept" ] || fail "apt remove took $kept"
done
grep -q quillbrook /home/tester/.xscreensaver || fail "apt remove changed ~/.xscreensaver"
echo "apt remove left my-show, ~/.xscreensaver and the choice"
EOF
chmod +x "$root/tmp/as-user.sh"
in_root offline "/tmp/as-user.sh $display" || fail "the user's steps"
# The screens as the user saw them, for a person to look at.
for shot in "$root"/tmp/screen-*.xwd; do
  convert "xwd:$shot" "$work/$(basename "$shot" .xwd).png"
done
rm -rf --one-file-system "$root"
step "passed"
