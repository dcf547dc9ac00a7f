#!/usr/bin/env bash
# Tries this checkout as a newcomer's fresh Debian 12 machine would: makes a
# minimal system with mmdebstrap holding nothing but apt, make and git, clones
# the checkout's committed HEAD into it, and runs `make` and then `make test`
# there as root, in a mount namespace of its own with its own /proc, /dev,
# /dev/pts and /tmp; then `make test` once more, which must install nothing.
# Prints how long each step took and which programs `make` built. Too slow
# for every test run: run it when the dependencies change. Needs root and
# mmdebstrap (scripts/install-deps.sh fresh-machine installs it).
#   scripts/fresh-machine.sh [--keep] [--packages CPUSHOW_DEB WINDOW_DEB]
# --keep leaves the system in place and says where it is. JOBS and
# CTEST_JOBS, when set, are passed on to make inside.
# --packages tries the two Debian packages (`make package`) instead, on a
# system holding nothing but apt: `apt install` of the terminal's package,
# with the frontend as a user's, must install fewer than 10 packages, none
# of which can ask a question; the window's package must install and its
# window run on a virtual X server (this machine's Xvfb); removing both and
# autoremoving must leave the list of packages as it was.
set -euo pipefail

usage() {
  echo "usage: $0 [--keep] [--packages CPUSHOW_DEB WINDOW_DEB]" >&2
  exit 2
}
keep=false
packages=()
while [ $# -gt 0 ]; do
  case $1 in
  --keep) keep=true; shift ;;
  --packages)
    [ $# -eq 3 ] || usage
    packages=("$(realpath "$2")" "$(realpath "$3")")
    shift 3
    ;;
  *) usage ;;
  esac
done
for deb in "${packages[@]}"; do
  [ -f "$deb" ] || { echo "$0: no package $deb" >&2; exit 2; }
done

if [ "$(id -u)" -ne 0 ]; then
  echo "$0: needs root (mmdebstrap, mounts and chroot)" >&2
  exit 1
fi
checkout=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$checkout" rev-parse HEAD)
"$checkout/scripts/install-deps.sh" fresh-machine
if [ -n "$(git -C "$checkout" status --porcelain --untracked-files=no)" ]; then
  echo "$0: note: uncommitted changes are not part of the try; it takes $commit" >&2
fi

work=$(mktemp -d "${TMPDIR:-/var/tmp}/cpushow-fresh.XXXXXX")
root=$work/root
cleanup() {
  if $keep; then
    echo "the system is kept in $root" >&2
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT

# Seconds since the epoch, to the millisecond.
now() { date +%s.%3N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f s", b - a }'; }
timings=()

start=$(now)
# The archive this machine's apt reads may be a dated snapshot, whose
# Release files are past their Valid-Until: the new system's apt is told so
# too, or its own `apt-get update` refuses them.
if [ ${#packages[@]} -gt 0 ]; then include=(); else include=(--include=make,git); fi
mmdebstrap --quiet --variant=apt "${include[@]}" \
  --aptopt='Acquire::Check-Valid-Until "false"' \
  bookworm "$root" >"$work/mmdebstrap.log" 2>&1 || {
  cat "$work/mmdebstrap.log" >&2
  echo "$0: mmdebstrap failed" >&2
  exit 1
}
timings+=("mmdebstrap (apt${include:+, make, git}): $(elapsed "$start" "$(now)")")

cp /etc/resolv.conf "$root/etc/resolv.conf"
if [ ${#packages[@]} -gt 0 ]; then
  mkdir "$root/root/cpushow"
  cp "${packages[@]}" "$root/root/cpushow/"
else
  git clone --quiet --no-checkout "$checkout" "$root/root/cpushow"
  git -C "$root/root/cpushow" checkout --quiet --detach "$commit"
fi

# Runs a shell command in the new system, in the namespace's mounts: as root,
# in the clone, with a plain environment.
inside() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb LANG=C.UTF-8 ${JOBS:+JOBS=$JOBS} ${CTEST_JOBS:+CTEST_JOBS=$CTEST_JOBS} \
    /bin/sh -c "cd /root/cpushow && $1"
}

# The mounts, made inside a new mount and PID namespace, go when it ends.
mounts() {
  mount --make-rprivate /
  mount -t proc proc "$root/proc"
  mount -t sysfs -o ro sysfs "$root/sys"
  mount -t tmpfs -o mode=755 dev "$root/dev"
  for node in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
    set -- $node
    mknod -m 666 "$root/dev/$1" c "$2" "$3"
  done
  mkdir "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  ln -s /proc/self/fd "$root/dev/fd"
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
  mount -t tmpfs -o mode=1777 tmp "$root/tmp"
}

export root
export -f mounts inside now elapsed
report=$work/report
if [ ${#packages[@]} -gt 0 ]; then
  # The virtual X server runs here; the new system reaches it through its
  # abstract socket, which a mount namespace does not separate.
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -nolisten tcp -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; cleanup' EXIT
  read -r -t 30 display <&"$display_fd" || { echo "$0: Xvfb did not start" >&2; exit 1; }
  export display
  terminal_deb=$(basename "${packages[0]}")
  window_deb=$(basename "${packages[1]}")
  export terminal_deb window_deb
  unshare --mount --pid --fork --kill-child bash -euo pipefail -c '
    mounts
    # The check runs inside, as root, in the folder with the two packages.
    inside "$(cat)"
  ' >"$report" 2>&1 <<CHECK && status=0 || status=$?
set -eu
failed=0
fail() { echo "FAIL: \$*"; failed=1; }
# The packages installed (not those removed that left their configuration).
installed() { dpkg-query -W -f "\\\${db:Status-Abbrev} \\\${Package}\\n" | sed -n "s/^ii  *//p" | sort; }
# The packages installed since the list in file \$1, and those of them that
# can ask a question while they are configured (a debconf config script).
new_since() { installed | comm -13 "\$1" -; }
asking() {
  for p in \$(new_since "\$1"); do
    for script in /var/lib/dpkg/info/"\$p".config /var/lib/dpkg/info/"\$p":*.config; do
      [ ! -e "\$script" ] || echo "\$p"
    done
  done
}
apt-get update -q >/tmp/update.log 2>&1 || { cat /tmp/update.log; exit 1; }
installed >/tmp/before

# As a user types it: the frontend left as it is, no answers given.
env -u DEBIAN_FRONTEND apt-get install -y -q ./$terminal_deb </dev/null >/tmp/terminal.log 2>&1 ||
  { cat /tmp/terminal.log; fail "apt install ./$terminal_deb"; }
count=\$(new_since /tmp/before | wc -l)
echo "apt install ./$terminal_deb: \$count packages: \$(new_since /tmp/before | tr "\\n" " ")"
[ "\$count" -lt 10 ] || fail "\$count packages for the terminal's package"
ask=\$(asking /tmp/before)
[ -z "\$ask" ] || fail "packages that can ask a question: \$ask"
cpushow --report || fail "cpushow --report"
said=\$(DISPLAY=:$display cpushow --window 2>&1 </dev/null) && fail "cpushow --window without its package exited 0"
echo "cpushow --window, the window not installed: \$said"

installed >/tmp/with-terminal
# As the README has it: without the font package's recommendations, which
# set up the text console's keymap and would outlive a removal.
env -u DEBIAN_FRONTEND apt-get install -y -q --no-install-recommends ./$window_deb </dev/null >/tmp/window.log 2>&1 ||
  { cat /tmp/window.log; fail "apt install ./$window_deb"; }
echo "apt install ./$window_deb: \$(new_since /tmp/with-terminal | wc -l) more packages"
ask=\$(asking /tmp/with-terminal)
echo "of them, can ask a question:" \${ask:-none}
# The window opens and runs the show until it is ended.
code=0
mkdir -m 700 /tmp/runtime  # as a desktop session has it
DISPLAY=:$display XDG_RUNTIME_DIR=/tmp/runtime timeout -s TERM 10 cpushow --window </dev/null >/tmp/window-run.log 2>&1 || code=\$?
if [ "\$code" = 124 ]; then
  echo "cpushow --window ran under Xvfb until it was ended"
else
  cat /tmp/window-run.log
  fail "cpushow --window exited \$code"
fi

apt-get remove -y -q cpushow-window cpushow >/tmp/remove.log 2>&1 || { cat /tmp/remove.log; fail "apt remove"; }
apt-get autoremove -y -q >/tmp/autoremove.log 2>&1 || { cat /tmp/autoremove.log; fail "apt autoremove"; }
if installed | cmp -s /tmp/before -; then
  echo "removed and autoremoved: the packages installed are as before" \
    "(\$(dpkg-query -W -f "\\\${db:Status-Abbrev}\\n" | grep -c "^rc") left their configuration)"
else
  fail "removed and autoremoved, the packages differ:"
  installed | diff /tmp/before - || true
fi
exit \$failed
CHECK
  echo "fresh Debian 12 machine, packages $terminal_deb and $window_deb:"
  printf '  %s\n' "${timings[@]}"
  sed 's/^/  /' "$report"
  exit "$status"
fi
unshare --mount --pid --fork --kill-child bash -euo pipefail -c '
  mounts
  # A failing `make test` is reported and the steps go on, so that one
  # failing test still leaves the figures and the check of the second run.
  failed=0
  for step in "make" "make test" "make test again"; do
    log="$0/$step.log"
    start=$(now)
    if ! inside "${step% again}" >"$log" 2>&1; then
      echo "== $step: the last 60 lines of its output" >&2
      tail -n 60 "$log" >&2
      echo "$step: FAILED after $(elapsed "$start" "$(now)") (the end of its output above)" >>"$0/report"
      failed=1
      [ "$step" = make ] && exit 1
    else
      echo "$step: $(elapsed "$start" "$(now)")" >>"$0/report"
    fi
    case $step in
    make)
      echo "programs make built: $(inside "find build -maxdepth 1 -type f -perm -u+x -printf \"%f \"")" >>"$0/report"
      ;;
    "make test again")
      # install-deps.sh says "installing: ..." whenever it installs anything.
      if grep "^installing:" "$log" >>"$0/report"; then
        echo "the second make test installed packages (above)" >>"$0/report"
        exit 1
      fi
      echo "the second make test installed nothing" >>"$0/report"
      ;;
    esac
  done
  exit "$failed"
' "$work" && status=0 || status=$?

echo "fresh Debian 12 machine, commit ${commit:0:12}:"
printf '  %s\n' "${timings[@]}"
[ -f "$report" ] && sed 's/^/  /' "$report"
exit "$status"
