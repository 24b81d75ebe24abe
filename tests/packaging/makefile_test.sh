#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the Makefile's targets would run (make -n, nothing is run): plain `make` installs no
# package and asks for the tests and benchmarks explicitly; `make run`, `make test` and
# `make package` install what they need first.
# Usage: makefile_test.sh SOURCE-DIR
set -uo pipefail
source_dir=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
dry() { make -n -C "$source_dir" --no-print-directory BUILD=/nonexistent/build "$@" 2>&1; }

out=$(dry)
[[ $out != *install-deps* && $out != *apt-get* ]] || fail "plain make installs: $out"
[[ $out == *"-DBUILD_TESTING=ON"*"-DTORVANE_BENCH=ON"* ]] || fail "plain make does not ask for the tests and benchmarks: $out"
for target in run test package; do
  [[ $(dry "$target") == *"scripts/install-deps"* ]] || fail "make $target installs nothing first"
done
exit $((failures > 0))
