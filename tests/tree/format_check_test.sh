#!/usr/bin/env bash
# `make format-check` in a copy of the source tree without git, as a source
# tarball unpacks: it must find the sources by itself, check every folder
# of them, and finish without reading its standard input. One badly
# formatted file is planted in each source folder; the check must fail and
# name each of them.
#   format_check_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/cpushow-tree.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/cpushow
mkdir "$tree"
# Everything but git's records and the build folders.
for entry in "$source_dir"/* "$source_dir"/.clang-format "$source_dir"/.clang-tidy; do
  case $(basename "$entry") in
  build* | *.deb) ;;
  *) cp -r "$entry" "$tree/" ;;
  esac
done

folders=(src tests bench fuzz tools)
for folder in "${folders[@]}"; do
  printf 'int  planted ( ) {return 0 ;}\n' >"$tree/$folder/planted_badly_formatted.cpp"
done

failures=0
# A terminal would hold a formatter that reads its input: no input at all
# here, and a time limit, so a wait shows as a failure rather than a hang.
# GIT_DIR and GIT_CEILING_DIRECTORIES keep git from finding any repository
# above the copy (a temporary folder inside a checkout).
set +e
output=$(cd "$tree" && GIT_CEILING_DIRECTORIES=$work GIT_DIR=$work/no-git \
  timeout 120 make -o deps-format format-check </dev/null 2>&1)
status=$?
set -e
if [ "$status" -eq 124 ]; then
  echo "FAIL: make format-check did not finish within 120 s"
  failures=$((failures + 1))
elif [ "$status" -eq 0 ]; then
  echo "FAIL: make format-check passed with badly formatted files planted"
  failures=$((failures + 1))
fi
for folder in "${folders[@]}"; do
  if ! grep -q "$folder/planted_badly_formatted.cpp" <<<"$output"; then
    echo "FAIL: make format-check did not check $folder/"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -ne 0 ]; then
  echo "its output:"
  printf '%s\n' "$output" | head -40
  exit 1
fi
echo "make format-check without git: failed on each planted file, as it must"
