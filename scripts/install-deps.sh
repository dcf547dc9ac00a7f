#!/usr/bin/env bash
# Installs the Debian packages one or more purposes need, but only those
# missing; with nothing missing it does nothing at all (no apt-get update).
#   scripts/install-deps.sh [--list] PURPOSE...
# The purposes:
#   build     what building the program needs (`make`, `make run`)
#   test      what every step of `make test` needs beyond building
#   package   what `make package` needs beyond building
#   format    what `make format` needs: the formatter alone
#   pictures  what scripts/screenshots.sh and the window's pictures need
#   fresh-machine  what scripts/fresh-machine.sh needs to make a new system
# --list prints the packages of the purposes, one a line, and installs nothing.
set -euo pipefail

build=(
  cmake g++ make pkg-config
  libncurses-dev              # terminfo: the terminal's own capabilities; curses, the bytes benchmark's peer
  libsdl2-dev zlib1g-dev      # the window
  libsixel-dev                # the pixels in a terminal: sixel images
  console-data                # the window's VGA font
)
test=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libvterm-dev                # the end-to-end tests read the screen back through it
  ncurses-term                # terminfo entries of the terminals the tests pretend to be
  tmux screen                 # the show inside both multiplexers, read back with their own capture
  clang libclang-rt-14-dev    # libFuzzer
  valgrind
  clang-tidy clang-format
  xvfb libxtst-dev            # the window's tests, on a virtual X server
  libxdamage-dev              # the window's tests and benchmark see each picture drawn
  openbox                     # the window's full screen and close keys under a real window manager
  xfonts-base                 # a core X font, which the window's message box is drawn in
  desktop-file-utils          # the install test checks the desktop launcher
  appstream                   # the install and package tests validate the window's AppStream metadata
  dpkg-dev file               # the package test builds the package
  binutils                    # readelf: the program's needed libraries, checked
  xterm tmux                  # the pixels' tests: sixel in a VT340 xterm, text in tmux
  kitty                       # the keyboard protocol's last release, in a real terminal that sends it
  mlterm                      # a terminal whose description says 8 colours and whose answers prove 256
  # The Linux console's tests boot a console in QEMU (TCG) and read it back by
  # screendumps: Debian's own kernel (its package installs in a plain root,
  # running an initramfs hook whose image the tests do not use; the bochs DRM
  # module fbcon needs comes with it), busybox and cpio for the initramfs the
  # tests make, and console-setup's Lat15-Fixed16, a font Debian loads at boot.
  qemu-system-x86 linux-image-amd64 busybox-static cpio console-setup-linux
)
package=(
  dpkg-dev file               # dpkg-shlibdeps works out the packages' dependencies
  lintian                     # the package test checks the packages with it
  appstream                   # and the window package's AppStream metadata with appstreamcli
)
format=(
  clang-format
)
pictures=(
  xvfb xterm imagemagick xdotool fonts-dejavu-core
  libpng-dev
)
fresh_machine=(
  mmdebstrap
)

usage() {
  echo "usage: $0 [--list] build|test|package|format|pictures|fresh-machine..." >&2
  exit 2
}

list=false
if [ "${1:-}" = --list ]; then
  list=true
  shift
fi
[ $# -gt 0 ] || usage

wanted=()
for purpose in "$@"; do
  case $purpose in
  build) wanted+=("${build[@]}") ;;
  test) wanted+=("${test[@]}") ;;
  package) wanted+=("${package[@]}") ;;
  format) wanted+=("${format[@]}") ;;
  pictures) wanted+=("${pictures[@]}") ;;
  fresh-machine) wanted+=("${fresh_machine[@]}") ;;
  *) echo "$0: unknown purpose '$purpose'" >&2; usage ;;
  esac
done
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | sort -u)

if $list; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

# One install at a time, whoever starts it (the dependency steps of a
# `make -j`, two makes): a second waits here, then finds what the first
# installed. Without a lock file it can open, it goes on unlocked.
if { exec 9>>"${TMPDIR:-/tmp}/cpushow-install-deps.lock"; } 2>/dev/null; then
  flock 9
fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
# apt's progress goes to a log, shown only when something fails, so that the
# one line above is all a successful install adds to the terminal.
log=$(mktemp "${TMPDIR:-/tmp}/cpushow-install.XXXXXX")
attempt=$(mktemp "${TMPDIR:-/tmp}/cpushow-install.XXXXXX")
trap 'rm -f "$log" "$attempt"' EXIT
# Another apt or dpkg at work (an unattended upgrade, a second make) holds
# the package system's lock: wait for it, as long as this at most, and say so.
lock_timeout=${CPUSHOW_APT_LOCK_TIMEOUT:-600}
deadline=$((SECONDS + lock_timeout))
said_waiting=false
# apt-get with that wait: tried again while the lock is held, until the
# deadline. (apt's own DPkg::Lock::Timeout waits in an install but not in an
# update, and says nothing where its output goes to the log.)
apt_get() {
  while :; do
    if "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q "$@" >"$attempt" 2>&1; then
      cat "$attempt" >>"$log"
      return 0
    fi
    cat "$attempt" >>"$log"
    if ! grep -q 'Could not get lock' "$attempt" || [ "$SECONDS" -ge "$deadline" ]; then
      if grep -q 'Could not get lock' "$attempt"; then
        echo "$0: another apt or dpkg still holds the lock after ${lock_timeout} s" >>"$log"
      fi
      return 1
    fi
    if ! $said_waiting; then
      echo "waiting up to ${lock_timeout} s for another apt or dpkg to finish" \
        "($(grep -o 'held by process.*' "$attempt" | head -n 1))" >&2
      said_waiting=true
    fi
    sleep 2
  done
}
if ! apt_get update || ! apt_get install -y --no-install-recommends "${missing[@]}"; then
  cat "$log" >&2
  echo "$0: installing ${missing[*]} failed" >&2
  exit 1
fi
