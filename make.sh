#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's two commands, for a machine that has nothing of the project's yet, make
# included: installs the build-and-run set first (scripts/deps/run.txt, make among it), then
# does what `make TARGET` does.
#
#   sh make.sh run [SECONDS=S]         builds the program alone and runs it
#   sh make.sh test [JOBS=N]           builds everything and runs every test, in both builds
#   sh make.sh TARGET [VARIABLE=VALUE...]   any other target of the Makefile
#
# `run` builds through make and then runs the program itself, not under make: make shares the
# terminal's process group, so it would take the Ctrl+C that ends the program as its own
# interrupt, say so and end with 130, where the program closes in order with exit code 0.
set -eu
usage() {
  echo "usage: sh make.sh TARGET [VARIABLE=VALUE...]   (TARGET: run, test, package, ...)" >&2
  exit 2
}
[ $# -gt 0 ] || usage
case $1 in -* | *=*) usage ;; esac
target=$1
shift
cd "$(dirname "$0")"
bash scripts/install-deps run
[ "$target" = run ] || exec make "$target" "$@"

# The two variables of the run, as make takes them: the command line over the environment
# over the default. SECONDS only from the command line: in bash, which may run this file too,
# it counts the seconds since the shell started.
build=${BUILD:-build}
seconds=0
for arg in "$@"; do
  case $arg in
    BUILD=*) build=${arg#BUILD=} ;;
    SECONDS=*) seconds=${arg#SECONDS=} ;;
    *=*) ;;
    *) usage ;;
  esac
done
make torvane "$@"
exec bash scripts/run "$build/src/torvane" "$seconds"
