#!/usr/bin/env bash
# Checks the libraries a program names as NEEDED: only the C and C++
# runtimes, terminfo, zlib and libsixel (and a sanitizer's runtime), so that a show in
# a terminal maps no window, sound or desktop library.
#   check_needed.sh PROGRAM
set -euo pipefail
program=$1
needed=$(readelf --dynamic "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "check_needed: $program needs no library at all?"; exit 1; }
allowed='^(libtinfo|libz|libsixel|libstdc\+\+|libm|libgcc_s|libc|libasan|libubsan)\.so(\.[0-9]+)*$'
bad=$(grep -Ev "$allowed" <<<"$needed" || true)
if [ -n "$bad" ]; then
  echo "check_needed: $program needs libraries a terminal show must not load:"
  echo "$bad"
  exit 1
fi
echo "$program needs: $(tr '\n' ' ' <<<"$needed")"
