# Sourced by the install and package tests (which define fail):
#   check_metainfo FILE VERSION APPLICATIONS_DIR
# The window's AppStream metadata: valid by appstreamcli (without the
# network), the newest release it lists the one installed, and its launchable
# the desktop launcher installed beside it in APPLICATIONS_DIR.
check_metainfo() {
  local file=$1 version=$2 applications=$3 said newest launcher
  if [ ! -f "$file" ]; then
    fail "no AppStream metadata $file"
    return
  fi
  if ! command -v appstreamcli >/dev/null; then
    fail "appstreamcli is missing (scripts/install-deps.sh test installs it)"
    return
  fi
  if ! said=$(appstreamcli validate --no-net "$file" 2>&1); then
    fail "appstreamcli finds $(basename "$file") invalid:"
    echo "$said"
  fi
  newest=$(grep -o -m1 '<release version="[^"]*"' "$file" | sed 's/.*"\(.*\)"/\1/')
  [ "$newest" = "$version" ] || fail "the metadata's newest release is '$newest', not $version"
  launcher=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$file")
  [ -n "$launcher" ] && [ -f "$applications/$launcher" ] ||
    fail "the metadata launches '$launcher', which is not in $applications"
}
