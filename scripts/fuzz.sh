#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang with libFuzzer) in build-fuzz and runs
# each of them, all at once, for the given seconds (default 5) on a scratch copy
# of its seed corpus. Prints the executions of each target and fails when any
# target finds a crash; the crashing input is kept under build-fuzz/artifacts.
#   scripts/fuzz.sh [seconds-per-target]
set -euo pipefail

seconds=${1:-5}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: $0 [seconds-per-target]" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
targets=(console_ops single_to_text key_parser renderer startup_query psf_font)

mkdir -p "$build/logs" "$build/artifacts"
if ! { cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ &&
       cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"; } >"$build/logs/build.log" 2>&1; then
  cat "$build/logs/build.log" >&2
  echo "fuzz targets: build failed" >&2
  exit 1
fi
pids=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp "$root/fuzz/corpus/$target"/* "$corpus"/
  options=(-max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 -print_final_stats=1
           -artifact_prefix="$build/artifacts/$target-")
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  [ "$target" = single_to_text ] && options+=(-max_len=4)
  "$build/$target" "${options[@]}" "$corpus" </dev/null >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=$build/logs/$target.log
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    printf '%-16s ok     %12s executions in %ss\n' "$target" "${runs:-?}" "$seconds"
  else
    failed=1
    printf '%-16s FAILED (log: %s)\n' "$target" "$log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*invariant broken|renderer:|key parser:|startup query:|psf font:|single_to_text\()' \
      "$log" | head -n 20 || true
    sed -n 's/.*Test unit written to /input: /p' "$log"
  fi
done
exit "$failed"
