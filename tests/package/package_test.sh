#!/usr/bin/env bash
# Makes the Debian packages from a build, unpacks each into a folder of its
# own and checks them as an installer would see them: their names, their
# control fields and dependencies, every file with its mode and owner,
# stripped binaries, lintian's verdict, and the unpacked program answering.
#   package_test.sh CPACK CPACK_CONFIG VERSION WINDOW [MODULE_DIR]
# WINDOW is 1 for a build with the window, which makes a second package,
# cpushow-window, with the launcher and the window's module in MODULE_DIR
# (under /usr). dpkg-deb and lintian are the test's own tools
# (scripts/install-deps.sh installs them): without either it fails.
set -euo pipefail
cpack=$1
config=$2
version=$3
window=$4
module_dir=${5:-}

for tool in dpkg-deb lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed (scripts/install-deps.sh test installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/cpushow-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! "$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the packages"
  exit 1
fi
arch=$(dpkg --print-architecture)
terminal_deb=$work/out/cpushow_${version}_${arch}.deb
window_deb=$work/out/cpushow-window_${version}_${arch}.deb
expected_debs=$(basename "$terminal_deb")
if [ "$window" = 1 ]; then
  expected_debs="$(basename "$window_deb")
$expected_debs"
fi
made=$(cd "$work/out" && ls -- *.deb 2>/dev/null | LC_ALL=C sort || true)
if [ "$made" != "$expected_debs" ]; then
  echo "FAIL: cpack made '$made', not '$expected_debs'"
  exit 1
fi

field() { dpkg-deb --field "$1" "$2"; }

# The window's AppStream metadata, as software centres find it.
metainfo_name=invalid.cpushow.cpushow.metainfo.xml
. "$(dirname "$0")/../install/check_metainfo.sh"
# The packages' dependencies, one a line, without their versions.
depends_names() { field "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//'; }

# Every file (directories aside) of a package with its mode and owner, in
# path order, against those expected; and every folder drwxr-xr-x.
check_files() {
  local deb=$1 expected=$2 actual
  actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort -k 3)
  if [ "$actual" != "$expected" ]; then
    fail "$(basename "$deb"): the files differ from those expected:"
    diff <(echo "$expected") <(echo "$actual") || true
  fi
  if dpkg-deb --contents "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { bad = 1 } END { exit !bad }'; then
    fail "$(basename "$deb"): a folder is not drwxr-xr-x"
  fi
}

# A binary without its symbol table and debug information.
check_stripped() {
  local sections
  sections=$(readelf --section-headers --wide "$1")
  if grep -Eq '\.(symtab|debug_[a-z]+) ' <<<"$sections"; then
    fail "$1 is not stripped: $(grep -Eo '\.(symtab|debug_[a-z]+) ' <<<"$sections" | tr -d ' ' | tr '\n' ' ')"
  fi
}

# The terminal's package: the program, its manual page and the package's own
# papers; its dependencies what the program links, no window, no font.
[ "$(field "$terminal_deb" Package)" = cpushow ] || fail "Package is '$(field "$terminal_deb" Package)'"
[ "$(field "$terminal_deb" Version)" = "$version" ] || fail "Version is '$(field "$terminal_deb" Version)'"
[ "$(field "$terminal_deb" Architecture)" = "$arch" ] || fail "Architecture is '$(field "$terminal_deb" Architecture)'"
depends=$(field "$terminal_deb" Depends)
# The C library is always among them, with the least version the binary's
# symbols need.
[[ $depends =~ (^|, )libc6\ \(\>=\ [0-9.]+\) ]] || fail "cpushow: Depends has no versioned libc6: '$depends'"
# (A sanitizer build's program links the sanitizers' runtimes too.)
unexpected=$(depends_names "$terminal_deb" |
  grep -Ev '^(libc6|libgcc-s1|libstdc\+\+6|libtinfo6|zlib1g|libsixel1|libasan[0-9]+|libubsan[0-9]+)$' ||
    true)
[ -z "$unexpected" ] || fail "cpushow depends on more than the program links: $(tr '\n' ' ' <<<"$unexpected")"
for relation in Recommends Pre-Depends; do
  [ -z "$(field "$terminal_deb" "$relation")" ] || fail "cpushow has $relation: $(field "$terminal_deb" "$relation")"
done
# The font of --pixels, only suggested: apt does not install it unasked.
[ "$(field "$terminal_deb" Suggests)" = console-data ] ||
  fail "cpushow suggests '$(field "$terminal_deb" Suggests)', not console-data"
check_files "$terminal_deb" "-rwxr-xr-x root/root ./usr/bin/cpushow
-rw-r--r-- root/root ./usr/share/doc/cpushow/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/cpushow/copyright
-rw-r--r-- root/root ./usr/share/man/man1/cpushow.1.gz"

dpkg-deb --extract "$terminal_deb" "$work/root"
for compressed in usr/share/man/man1/cpushow.1.gz usr/share/doc/cpushow/changelog.gz; do
  gzip --test "$work/root/$compressed" || fail "$compressed is not gzip"
done
# The manual page's heading names the version it describes: the package's.
zcat "$work/root/usr/share/man/man1/cpushow.1.gz" | grep -q "^\.TH CPUSHOW 1 .* \"cpushow $version\"" ||
  fail "the manual page's .TH heading does not name cpushow $version"
program=$work/root/usr/bin/cpushow
check_stripped "$program"
answer=$("$program" --version </dev/null) || fail "the unpacked cpushow --version exited $?"
[ "$answer" = "cpushow $version" ] || fail "the unpacked cpushow --version says '$answer'"
report=$("$program" --report </dev/null) || fail "the unpacked cpushow --report exited $?"
[[ $report =~ ^CPU:\ [0-9]+$'\n'DOS\ Version:\ [0-9.]+$ ]] || fail "--report says '$report'"
if [ "$window" = 1 ]; then
  # The terminal's package alone: --window names the package that has it.
  said=$(DISPLAY=:65000 "$program" --window 2>&1 </dev/null) && fail "--window without its package exited 0"
  [[ $said =~ ^cpushow:\ the\ window\ is\ not\ installed\ .*install\ the\ cpushow-window\ package$ ]] ||
    fail "--window without its package says '$said'"
fi

if [ "$window" = 1 ]; then
  # The window's package: the module, the launcher and its icons, on the
  # program of the same version, SDL and the VGA font.
  [ "$(field "$window_deb" Package)" = cpushow-window ] || fail "Package is '$(field "$window_deb" Package)'"
  [ "$(field "$window_deb" Version)" = "$version" ] || fail "cpushow-window: Version is '$(field "$window_deb" Version)'"
  depends=$(field "$window_deb" Depends)
  for wanted in "cpushow (= $version)" console-data; do
    [[ ", $depends, " == *", $wanted, "* ]] || fail "cpushow-window: Depends has no '$wanted': '$depends'"
  done
  [[ $depends =~ (^|, )libsdl2-2\.0-0\ \(\>=\ [0-9.+~]+\) ]] || fail "cpushow-window: Depends has no libsdl2: '$depends'"
  expected="-rw-r--r-- root/root ./usr/$module_dir/cpushow-window.so
-rw-r--r-- root/root ./usr/share/applications/cpushow.desktop
-rw-r--r-- root/root ./usr/share/doc/cpushow-window/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/cpushow-window/copyright"
  for size in 128 256 64; do
    expected+="
-rw-r--r-- root/root ./usr/share/icons/hicolor/${size}x$size/apps/cpushow.png"
  done
  expected+="
-rw-r--r-- root/root ./usr/share/lintian/overrides/cpushow-window
-rw-r--r-- root/root ./usr/share/metainfo/$metainfo_name"
  check_files "$window_deb" "$expected"
  # Unpacked over the program, the module is where the program finds it:
  # with a display that is not there it gets as far as trying to open it.
  dpkg-deb --extract "$window_deb" "$work/root"
  check_stripped "$work/root/usr/$module_dir/cpushow-window.so"
  # What software centres list: valid AppStream metadata of this release,
  # for the launcher the package holds.
  check_metainfo "$work/root/usr/share/metainfo/$metainfo_name" "$version" \
    "$work/root/usr/share/applications"
  said=$(DISPLAY=:65000 XDG_RUNTIME_DIR=$work "$program" --window 2>&1 </dev/null || true)
  [[ $said == *"cannot be reached"* ]] || fail "the unpacked program's window says '$said'"
fi

# lintian warns that it runs as root, which is no finding.
if ! lintian --fail-on error,warning "$work"/out/*.deb >"$work/lintian.log" 2>&1; then
  fail "lintian:"
  grep -v 'running with root privileges' "$work/lintian.log" || true
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "$(tr '\n' ' ' <<<"$expected_debs"): files, fields and the unpacked program as expected"
