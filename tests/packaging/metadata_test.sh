#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The project's metadata in the files the build generates, from a plain configure of the source
# tree with only the program's packages (tests and benchmarks off): with the tree's own
# packaging/metadata, the metainfo names no homepage or screenshot and the man pages carry its
# release date; with a homepage and a screenshot set, the metainfo names both and still passes
# appstreamcli.  Usage: metadata_test.sh SOURCE-DIR
set -uo pipefail
source_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
date=$(sed -n 's/^RELEASE_DATE=//p' "$source_dir/packaging/metadata")

configure() { # BUILD-DIR [CMAKE-ARGS...]
  local dir=$1
  shift
  cmake -S "$source_dir" -B "$dir" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON "$@" >"$tmp/configure.log" 2>&1 ||
    { fail "configure failed: $(tail -5 "$tmp/configure.log")"; return 1; }
}

if configure "$tmp/plain"; then
  metainfo=$(cat "$tmp"/plain/packaging/*.metainfo.xml)
  [[ $metainfo != *"<url"* && $metainfo != *"<screenshot"* ]] ||
    fail "unset metadata still named in the metainfo"
  [[ $metainfo != *"@"* ]] || fail "a placeholder left in the metainfo"
  for page in torvane.1 torvane-bench.1; do
    th=$(grep '^\.TH' "$tmp/plain/packaging/man/$page")
    [[ $th == *" $date \"Torvane "[0-9]*.[0-9]*'" "User Commands"' ]] || fail "$page: $th"
    ! grep -q '@[A-Z_]*@' "$tmp/plain/packaging/man/$page" || fail "$page: a placeholder left"
  done
fi

sed -e 's|^HOMEPAGE=.*|HOMEPAGE=https://example.net/meter/|' \
  -e 's|^SCREENSHOT=.*|SCREENSHOT=https://example.net/meter/screenshot.png|' \
  "$source_dir/packaging/metadata" >"$tmp/metadata"
if configure "$tmp/set" -DTORVANE_METADATA="$tmp/metadata"; then
  file=$(ls "$tmp"/set/packaging/*.metainfo.xml)
  grep -q '<url type="homepage">https://example.net/meter/</url>' "$file" || fail "no homepage"
  grep -q '<image>https://example.net/meter/screenshot.png</image>' "$file" || fail "no screenshot"
  if command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate --no-net --pedantic "$file" 2>&1) ||
      fail "appstreamcli on the metainfo with both set: $out"
  fi
fi
exit $((failures > 0))
