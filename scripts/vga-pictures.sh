#!/usr/bin/env bash
# Makes the README's pictures of the show as the VGA shows it:
# docs/images/vga-{title,pattern,report,contact}.png and the animated
# docs/images/vga-curtain.png; and the program's icon, data/icons/cpushow-*.png.
# Deterministic: a simulated show, no X server.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j 4 --target vga_pictures vga_icon
"$build/vga_pictures" docs/images
"$build/vga_icon" data/icons
