#!/usr/bin/env bash
# Takes a picture of each scene as xterm shows it, for the README:
# docs/images/{title,pattern,report,contact}.png. Needs xvfb, xterm,
# imagemagick and xdotool (Debian packages); not part of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/cpushow}
out=docs/images
display=:97
Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
export DISPLAY=$display
COLORTERM=truecolor LANG=C.UTF-8 xterm -tn xterm-256color -geometry 84x27+0+0 -fa 'DejaVu Sans Mono' -fs 12 \
    -bg black -fg grey -xrm 'XTerm*allowSendEvents: true' -T cpushow -e "$binary" &
term=$!
window=$(xdotool search --sync --name cpushow | head -n 1)
shot() { import -window "$window" "$out/$1.png"; }
sleep 0.6; shot title; sleep 4; xdotool key --window "$window" space
sleep 2.5; shot pattern; xdotool key --window "$window" space
sleep 2.5; shot report; xdotool key --window "$window" space
sleep 2.5; shot contact; xdotool key --window "$window" space
wait $term || true
