#!/usr/bin/env bash
# Makes the Debian package from a build, unpacks it into a folder of its own
# and checks it as an installer would see it: its name, its control fields,
# every file with its mode and owner, and the unpacked program answering.
#   package_test.sh CPACK CPACK_CONFIG VERSION WINDOW [MODULE_DIR]
# WINDOW is 1 for a build with the window, whose package has its launcher and
# the window's module in MODULE_DIR (under /usr).
# Exits 77 (skipped) when dpkg-deb, which unpacks it, is not installed.
set -euo pipefail
cpack=$1
config=$2
version=$3
window=$4
module_dir=${5:-}

if ! command -v dpkg-deb >/dev/null; then
  echo "skipped: dpkg-deb is not installed, so the package cannot be unpacked"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/cpushow-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! "$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the package"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/out/cpushow_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
  echo "FAIL: no cpushow_${version}_${arch}.deb; cpack made: $(ls "$work/out")"
  exit 1
fi

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = cpushow ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
# The dependencies are worked out from the binary: the C library is always
# among them, with the least version the binary's symbols need.
depends=$(field Depends)
[[ $depends =~ (^|, )libc6\ \(\>=\ [0-9.]+\) ]] || fail "Depends has no versioned libc6: '$depends'"
# The program links no SDL; the window's module does, and is looked at too.
if [ "$window" = 1 ]; then
  [[ $depends =~ (^|, )libsdl2-2\.0-0\ \(\>=\ [0-9.+~]+\) ]] || fail "Depends has no libsdl2: '$depends'"
fi

# Every file (directories aside) with its mode and owner, in path order.
expected="-rwxr-xr-x root/root ./usr/bin/cpushow"
if [ "$window" = 1 ]; then
  expected+="
-rw-r--r-- root/root ./usr/$module_dir/cpushow-window.so"
fi
if [ "$window" = 1 ]; then
  expected+="
-rw-r--r-- root/root ./usr/share/applications/cpushow.desktop"
fi
expected+="
-rw-r--r-- root/root ./usr/share/doc/cpushow/README.md
-rw-r--r-- root/root ./usr/share/doc/cpushow/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/cpushow/copyright"
if [ "$window" = 1 ]; then
  for size in 128 256 64; do
    expected+="
-rw-r--r-- root/root ./usr/share/icons/hicolor/${size}x$size/apps/cpushow.png"
  done
fi
expected+="
-rw-r--r-- root/root ./usr/share/man/man1/cpushow.1.gz"
actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort -k 3)
if [ "$actual" != "$expected" ]; then
  fail "the package's files differ from those expected:"
  diff <(echo "$expected") <(echo "$actual") || true
fi
if dpkg-deb --contents "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { bad = 1 } END { exit !bad }'; then
  fail "a folder is not drwxr-xr-x"
fi

dpkg-deb --extract "$deb" "$work/root"
for compressed in usr/share/man/man1/cpushow.1.gz usr/share/doc/cpushow/changelog.gz; do
  gzip --test "$work/root/$compressed" || fail "$compressed is not gzip"
done
# The manual page's heading names the version it describes: the package's.
zcat "$work/root/usr/share/man/man1/cpushow.1.gz" | grep -q "^\.TH CPUSHOW 1 .* \"cpushow $version\"" ||
  fail "the manual page's .TH heading does not name cpushow $version"

program=$work/root/usr/bin/cpushow
answer=$("$program" --version </dev/null) || fail "the unpacked cpushow --version exited $?"
[ "$answer" = "cpushow $version" ] || fail "the unpacked cpushow --version says '$answer'"
report=$("$program" --report </dev/null) || fail "the unpacked cpushow --report exited $?"
[[ $report =~ ^CPU:\ [0-9]+$'\n'DOS\ Version:\ [0-9.]+$ ]] || fail "--report says '$report'"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "cpushow_${version}_${arch}.deb: files, fields and the unpacked program as expected"
