#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the program's package contents from a build into a scratch root and runs the
# desktop's own validators on what a distribution would ship: desktop-file-validate on the
# desktop entry, appstreamcli on the metainfo together with the entry and icons beside it. Any
# finding fails, warnings and hints included, not only errors.
# Usage: validate_install.sh BUILD-DIR
# Exits 77 (skipped) where a validator is not installed.
set -euo pipefail
build=${1:?usage: validate_install.sh BUILD-DIR}
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR=$root cmake --install "$build" --component program --prefix /usr >/dev/null
status=0
for entry in "$root"/usr/share/applications/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) || status=1
  [ -z "$out" ] || status=1
  echo "desktop-file-validate $(basename "$entry"): ${out:-no findings}"
done
# In the C.UTF-8 locale, which glibc always has: the words and the mark of its verdict follow
# the caller's locale (in plain C the mark is a question mark).
out=$(LC_ALL=C.UTF-8 appstreamcli validate-tree --no-net --pedantic "$root" 2>&1) || status=1
echo "appstreamcli validate-tree: $out"
# A clean result is this one line alone; findings are listed with their counts.
[ "$out" = "✔ Validation was successful." ] || status=1
exit $status
