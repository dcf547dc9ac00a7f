#!/usr/bin/env bash
# Tries this checkout as a newcomer's fresh Debian 12 machine would: makes a
# minimal system with mmdebstrap holding nothing but apt, make and git, clones
# the checkout's committed HEAD into it, and runs `make` and then `make test`
# there as root, in a mount namespace of its own with its own /proc, /dev,
# /dev/pts and /tmp; then `make test` once more, which must install nothing.
# Prints how long each step took and which programs `make` built. Too slow
# for every test run: run it when the dependencies change. Needs root and
# mmdebstrap (scripts/install-deps.sh fresh-machine installs it).
#   scripts/fresh-machine.sh [--keep]
# --keep leaves the system in place and says where it is. JOBS and
# CTEST_JOBS, when set, are passed on to make inside.
set -euo pipefail

keep=false
case ${1:-} in
--keep) keep=true ;;
"") ;;
*)
  echo "usage: $0 [--keep]" >&2
  exit 2
  ;;
esac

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
mmdebstrap --quiet --variant=apt --include=make,git \
  --aptopt='Acquire::Check-Valid-Until "false"' \
  bookworm "$root" >"$work/mmdebstrap.log" 2>&1 || {
  cat "$work/mmdebstrap.log" >&2
  echo "$0: mmdebstrap failed" >&2
  exit 1
}
timings+=("mmdebstrap (apt, make, git): $(elapsed "$start" "$(now)")")

git clone --quiet --no-checkout "$checkout" "$root/root/cpushow"
git -C "$root/root/cpushow" checkout --quiet --detach "$commit"
cp /etc/resolv.conf "$root/etc/resolv.conf"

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
