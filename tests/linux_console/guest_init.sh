#!/bin/sh
# The guest's init: what a booted console needs for the show and no more (no
# udev, no services). The host drives it through the serial line: each line
# it sends is a shell command run here, answered by "cpushow-done STATUS".
export PATH=/bin HOME=/root
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /tmp /root

# cpushow.fbcon=1 on the kernel's command line: the bochs DRM driver takes
# the display, and fbcon the consoles, before the host is told we are ready.
for word in $(cat /proc/cmdline); do
  case $word in
  cpushow.fbcon=1)
    for module in drm drm_kms_helper ttm drm_ttm_helper drm_vram_helper bochs; do
      insmod /modules/$module.ko
    done
    ;;
  esac
done

# The host's commands come as lines; not echoed, so that only answers come back.
stty -F /dev/ttyS0 -echo
exec </dev/ttyS0 >/dev/ttyS0 2>&1
echo cpushow-ready
while read -r line; do
  eval "$line"
  echo "cpushow-done $?"
done
poweroff -f
