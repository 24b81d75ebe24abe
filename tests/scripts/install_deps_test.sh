#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/install-deps without touching the system: sets whose packages are all present do
# nothing; a missing package is named in what it would run (--dry-run); an unknown set is a
# usage error. Run as root, it also plays a user whose sudo needs a password (a stand-in sudo
# on PATH): without a terminal it names the command and fails, on a terminal it asks sudo.
# Usage: install_deps_test.sh SOURCE-DIR
set -uo pipefail
script=$1/scripts/install-deps
tmp=$(mktemp -d)
chmod 755 "$tmp"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A present package (bash is essential) and two that no archive has.
mkdir "$tmp/lists"
echo bash >"$tmp/lists/present.txt"
printf '# a comment\nbash\ntorvane-no-such-package  # trailing comment\nanother-missing\n' \
  >"$tmp/lists/fake.txt"
export INSTALL_DEPS_LISTS=$tmp/lists

out=$(bash "$script" present 2>&1) || fail "all present: exit $?"
[ -z "$out" ] || fail "all present printed: $out"

# A wildcard in a list is a word as written, never the names of files it matches, and no
# package name: the list is refused, naming it.
mkdir "$tmp/cwd"
touch "$tmp/cwd/torvane-glob-expanded" "$tmp/cwd/file-in-cwd"
for word in 'torvane-glob-*' '*'; do
  printf 'bash\n%s\n' "$word" >"$tmp/lists/glob.txt"
  out=$(cd "$tmp/cwd" && INSTALL_DEPS_DRY_RUN=1 bash "$script" glob 2>&1)
  rc=$?
  [ $rc -eq 2 ] || fail "list line '$word': exit $rc, not 2: $out"
  [[ $out == *"'$word' is no package name"* ]] || fail "list line '$word' not named as written: $out"
  [[ $out != *"expanded"* && $out != *"file-in-cwd"* ]] || fail "'$word' expanded to file names: $out"
done

out=$(bash "$script" nonesuch 2>&1)
[ $? -eq 2 ] || fail "an unknown set is no usage error"
[[ $out == *"no package set 'nonesuch'"* ]] || fail "an unknown set is not named: $out"

out=$(bash "$script" --dry-run present fake 2>&1)
rc=$?
echo "$out"
if [ "$(id -u)" -eq 0 ]; then
  [ $rc -eq 0 ] || fail "dry run as root: exit $rc"
  [[ $out == *"would run: apt-get install -y --no-install-recommends torvane-no-such-package another-missing"* ]] ||
    fail "dry run as root does not name the two missing packages alone"

  # A user whose sudo asks for a password.
  mkdir "$tmp/bin"
  printf '#!/bin/sh\n[ "$1" = -n ] && exit 1\necho "sudo $*"\n' >"$tmp/bin/sudo"
  chmod 755 "$tmp/bin" "$tmp/bin/sudo"
  chmod -R a+rX "$tmp/lists"
  # The user runs a copy: the source tree may lie below a folder only root can enter.
  cp "$script" "$tmp/install-deps"
  chmod 755 "$tmp/install-deps"
  script=$tmp/install-deps
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups env PATH="$tmp/bin:$PATH" "$@"; }

  out=$(as_user bash "$script" present fake </dev/null 2>&1)
  rc=$?
  echo "$out"
  [ $rc -eq 1 ] || fail "no terminal: exit $rc, not 1"
  [[ $out == *"sudo apt-get install -y --no-install-recommends torvane-no-such-package another-missing"* ]] ||
    fail "no terminal: the command to run is not named"

  out=$(as_user script -qec "bash '$script' --dry-run present fake" /dev/null 2>&1)
  echo "$out"
  [[ $out == *"would run: sudo apt-get install"* ]] || fail "on a terminal it does not ask sudo"
fi
exit $((failures > 0))
