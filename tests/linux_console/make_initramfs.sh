#!/usr/bin/env bash
# Makes the initramfs the Linux console tests boot:
#   make_initramfs.sh PROGRAM KERNEL_RELEASE OUTPUT
# It holds busybox (the shell, insmod, loadfont), the program with every
# library ldd lists for it, the terminfo entries linux and linux-16color, the
# C.UTF-8 locale, the fonts the tests preload (console-data's default8x16 and
# console-setup's Lat15-Fixed16, each also uncompressed for busybox's loadfont,
# which reads only plain PSF), the modules the bochs DRM driver needs for
# fbcon, and the init beside this script.
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 PROGRAM KERNEL_RELEASE OUTPUT" >&2; exit 2; }
program=$1
release=$2
output=$3
here=$(cd "$(dirname "$0")" && pwd)

root=$(mktemp -d "${TMPDIR:-/tmp}/cpushow-initramfs.XXXXXX")
trap 'rm -rf "$root"' EXIT

need() {
  [ -e "$1" ] || { echo "$0: $1 is missing (scripts/install-deps.sh test installs it)" >&2; exit 1; }
}
# Copies a file to the same path under the root.
take() {
  need "$1"
  mkdir -p "$root$(dirname "$1")"
  cp -L "$1" "$root$1"
}

mkdir -p "$root"/{bin,dev,proc,sys,tmp,modules,fonts}
need /bin/busybox
cp /bin/busybox "$root/bin/busybox"
for tool in $("$root/bin/busybox" --list); do
  [ "$tool" = busybox ] || ln -s busybox "$root/bin/$tool"
done
install -m 755 "$here/guest_init.sh" "$root/init"

need "$program"
cp "$program" "$root/bin/cpushow"
# Every library the program needs, at the path the loader looks in.
ldd "$program" | awk '/=>/ { print $3 } /^[[:space:]]*\// { print $1 }' | sort -u |
  while read -r library; do
    [ -n "$library" ] && take "$library"
  done

for entry in /lib/terminfo/l/linux /usr/share/terminfo/l/linux-16color; do
  take "$entry"
done
if [ -d /usr/lib/locale/C.utf8 ]; then
  mkdir -p "$root/usr/lib/locale"
  cp -r /usr/lib/locale/C.utf8 "$root/usr/lib/locale/"
fi

for font in default8x16 Lat15-Fixed16; do
  take "/usr/share/consolefonts/$font.psf.gz"
  gzip -dc "/usr/share/consolefonts/$font.psf.gz" >"$root/fonts/$font.psf"
done

modules=/lib/modules/$release/kernel/drivers/gpu/drm
for module in drm.ko drm_kms_helper.ko ttm/ttm.ko drm_ttm_helper.ko drm_vram_helper.ko tiny/bochs.ko; do
  need "$modules/$module"
  cp "$modules/$module" "$root/modules/"
done

(cd "$root" && find . -print0 | cpio --null -o -H newc --quiet) | gzip -1 >"$output.part"
mv "$output.part" "$output"
