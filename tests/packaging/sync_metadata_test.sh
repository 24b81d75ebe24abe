#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# packaging/sync-metadata: the tree's Debian files agree with packaging/metadata and the
# package lists; in a copy, a homepage and a contact appear in debian/control and
# debian/copyright when set and leave no trace when emptied again; a package named in a list
# but not in Build-Depends fails the check, naming it.  Usage: sync_metadata_test.sh SOURCE-DIR
set -uo pipefail
source_dir=$1
sync=$source_dir/packaging/sync-metadata
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

bash "$sync" --check "$source_dir" || fail "the tree's debian/ is out of step (run packaging/sync-metadata)"

mkdir -p "$tmp/packaging" "$tmp/debian" "$tmp/scripts"
cp "$source_dir"/debian/{control,copyright} "$tmp/debian"
cp -r "$source_dir/scripts/deps" "$tmp/scripts"
sed 's|^HOMEPAGE=.*|HOMEPAGE=https://example.net/meter|; s|^CONTACT=.*|CONTACT=Jo Doe <jo@example.net>|' \
  "$source_dir/packaging/metadata" >"$tmp/packaging/metadata"
bash "$sync" "$tmp" >/dev/null || fail "writing the set values failed"
for want in "Homepage: https://example.net/meter" "Maintainer: Jo Doe <jo@example.net>"; do
  [ "$(grep -c -x "$want" "$tmp/debian/control")" = 1 ] || fail "debian/control lacks '$want' once"
done
for want in "Source: https://example.net/meter" "Upstream-Contact: Jo Doe <jo@example.net>"; do
  [ "$(grep -c -x "$want" "$tmp/debian/copyright")" = 1 ] || fail "debian/copyright lacks '$want' once"
done
bash "$sync" --check "$tmp" >/dev/null 2>&1 || fail "a second run would change what the first wrote"

sed -i 's|^HOMEPAGE=.*|HOMEPAGE=|; s|^CONTACT=.*|CONTACT=|' "$tmp/packaging/metadata"
bash "$sync" "$tmp" >/dev/null || fail "writing the emptied values failed"
! grep -q "example.net" "$tmp/debian/control" "$tmp/debian/copyright" ||
  fail "an emptied value is still named: $(grep -h example.net "$tmp"/debian/*)"
grep -q '^Maintainer: .*@torvane.invalid>$' "$tmp/debian/control" ||
  fail "no CONTACT does not name the maintainer under .invalid"

echo torvane-unlisted-package >>"$tmp/scripts/deps/test.txt"
out=$(bash "$sync" --check "$tmp" 2>&1) && fail "a package missing from Build-Depends passes the check"
[[ $out == *"only in the lists: torvane-unlisted-package"* ]] || fail "the missing package is not named: $out"
exit $((failures > 0))
