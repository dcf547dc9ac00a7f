#!/usr/bin/env bash
# Installs the build into a folder of its own, stripped, as the README says,
# and checks what a desktop needs: the program, the manual page, a valid
# launcher that opens the window without a terminal, and the icon at each
# size under the name the launcher gives, the AppStream metadata; and that
# the binaries are stripped.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

fail() {
  echo "check_install: $*" >&2
  exit 1
}
[ -x "$prefix/bin/cpushow" ] || fail "no bin/cpushow"
# A binary without its symbol table and debug information.
check_stripped() {
  if readelf --section-headers --wide "$1" | grep -Eq '\.(symtab|debug_[a-z]+) '; then
    fail "$1 is not stripped"
  fi
}
check_stripped "$prefix/bin/cpushow"
# The package's lintian overrides are the package's alone.
[ ! -e "$prefix/share/lintian" ] || fail "share/lintian installed"
[ -f "$prefix/share/man/man1/cpushow.1.gz" ] || fail "no manual page"
# The window's module, not executable, where the installed program finds it:
# with a display that is not there it gets as far as trying to open the window.
module=$(find "$prefix" -name cpushow-window.so)
[ -n "$module" ] || fail "no cpushow-window.so"
[ "$(stat -c %a "$module")" = 644 ] || fail "$module has mode $(stat -c %a "$module")"
check_stripped "$module"
said=$(DISPLAY=:65000 XDG_RUNTIME_DIR=$prefix "$prefix/bin/cpushow" --window 2>&1 </dev/null || true)
grep -q "cannot open a window" <<<"$said" || fail "the installed program's window: $said"
entry=$prefix/share/applications/cpushow.desktop
[ -f "$entry" ] || fail "no share/applications/cpushow.desktop"
desktop-file-validate "$entry" || fail "the launcher is not a valid desktop entry"
grep -qx 'Exec=cpushow --window' "$entry" || fail "the launcher does not run cpushow --window"
grep -qx 'Terminal=false' "$entry" || fail "the launcher asks for a terminal"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 64 128 256; do
  file=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
  [ -f "$file" ] || fail "no $size-pixel icon $file"
  file "$file" | grep -q "PNG image data, $size x $size" || fail "$file is not $size x $size"
done
# What software centres list of the window: its AppStream metadata, of the
# version installed, for the launcher above.
. "$(dirname "$0")/check_metainfo.sh"
version=$("$prefix/bin/cpushow" --version </dev/null)
check_metainfo "$prefix/share/metainfo/invalid.cpushow.cpushow.metainfo.xml" "${version#cpushow }" \
  "$prefix/share/applications"
