# shellcheck shell=bash disable=SC2034 # the xserver_ variables are set for the caller
# SPDX-License-Identifier: MIT
# Private X servers for the scripts, from the same recipe table as the C++ tests
# (xserver/recipes.txt). Sourced, not run:
#   xserver_recipe NAME [VAR=VALUE...]   the recipe's fields with placeholders filled in:
#       xserver_needs, xserver_env, xserver_argv (arrays), xserver_ready (text)
#   xserver_missing                      the first of xserver_needs not installed, "" if none
#   xserver_start LOG [NAME=VALUE...] COMMAND [ARGS...]
#       starts COMMAND with -displayfd in a session of its own (Ctrl+C in the terminal does not
#       reach it), output added to LOG (/dev/null when LOG is empty), and waits until it has written
#       its display number: sets xserver_display (":N") and xserver_pid (the group); on failure
#       returns 1 with xserver_error saying what was seen (not installed, exit status, silence)
#   xserver_start_recipe NAME [VAR=VALUE...] [-- MORE ARGS...]
#       the recipe started (with MORE ARGS added to its command line) and waited for as its
#       readiness says, output to DIR/NAME.log when DIR is among the values; xserver_display is
#       empty for a recipe that makes no display
#   xserver_stop PID                     SIGTERM to the group, up to 5 s, then SIGKILL
# Not to be called in a command substitution: the variables are set in the caller's shell.
# XSERVER_SECONDS (default 20) is how long a start may take. xserver_prefix (an array, empty
# unless the caller sets it) goes before every command started, such as (taskset -c 3) to start
# a server on the CPUs it is to be measured on. A program that takes -displayfd as the servers
# do (the project's delay-relay does) is started by xserver_start as they are.
xserver_prefix=()

xserver_table=${XSERVER_TABLE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../xserver" && pwd)/recipes.txt}

xserver_recipe() {
  local name=$1 line n needs env ready cmd kv
  shift
  while IFS= read -r line; do
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    IFS=$'\x1f' read -r n needs env ready cmd <<<"${line// | /$'\x1f'}"
    [ "$n" = "$name" ] || continue
    for kv in "$@"; do
      needs=${needs//@${kv%%=*}@/${kv#*=}}
      env=${env//@${kv%%=*}@/${kv#*=}}
      ready=${ready//@${kv%%=*}@/${kv#*=}}
      cmd=${cmd//@${kv%%=*}@/${kv#*=}}
    done
    read -ra xserver_needs <<<"${needs/#-/}"
    read -ra xserver_env <<<"${env/#-/}"
    read -ra xserver_argv <<<"$cmd"
    xserver_ready=$ready
    return 0
  done <"$xserver_table"
  xserver_error="no recipe for $name in $xserver_table"
  return 1
}

xserver_missing() {
  local need
  for need in "${xserver_needs[@]}"; do
    if [[ $need == */* ]]; then [ -e "$need" ] || { echo "$need"; return; }
    else command -v "$need" >/dev/null || { echo "$need"; return; }; fi
  done
}

# What ended the starting server, with its log's last lines.
xserver_failure() { # PROGRAM LOG
  local status=0
  if kill -0 "$xserver_pid" 2>/dev/null; then
    xserver_error="$1 did not start: it is running but gave no display number in ${XSERVER_SECONDS:-20} s"
  else
    wait "$xserver_pid" || status=$?
    xserver_error="$1 did not start: $1 exited with status $status before it took clients"
  fi
  [ -z "$2" ] || xserver_error+="; its log: $(tail -3 "$2" | paste -sd'|')"
  xserver_stop "$xserver_pid"
  xserver_pid=""
}

xserver_start() {
  local log=$1 fifo n="" env=()
  shift
  while [[ ${1:-} == *=* ]]; do env+=("$1"); shift; done
  xserver_display="" xserver_error="" xserver_pid=""
  command -v "$1" >/dev/null || { xserver_error="$1 is not installed"; return 1; }
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/xserver-fd.XXXXXX")
  if ! mkfifo -m 600 "$fifo"; then
    xserver_error="no fifo for the display number"
    return 1
  fi
  # The child opens the fifo for writing before it runs the server: a server that cannot run
  # or exits closes it, and the read below ends at once.
  setsid "${xserver_prefix[@]}" env "${env[@]}" "$@" -displayfd 3 3>"$fifo" </dev/null >>"${log:-/dev/null}" 2>&1 &
  xserver_pid=$!
  read -r -t "${XSERVER_SECONDS:-20}" n <"$fifo" || true
  rm -f "$fifo"
  if [ -n "$n" ]; then
    xserver_display=:$n
    return 0
  fi
  xserver_failure "$1" "$log"
  return 1
}

xserver_start_recipe() {
  local name=$1 dir="" log miss marker file i values=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    values+=("$1")
    if [[ $1 == DIR=* ]]; then dir=${1#DIR=}; fi
    shift
  done
  [ $# -eq 0 ] || shift
  xserver_recipe "$name" "${values[@]}" || return 1
  xserver_argv+=("$@")
  log=${dir:+$dir/$name.log}
  xserver_display="" xserver_error="" xserver_pid=""
  miss=$(xserver_missing)
  [ -z "$miss" ] || { xserver_error="$miss is not installed"; return 1; }
  case $xserver_ready in
    displayfd) xserver_start "$log" "${xserver_env[@]}" "${xserver_argv[@]}"; return ;;
    none) ;;
    line\ *) file=${xserver_ready#line }; marker=${file#* }; file=${file%% *} ;;
  esac
  setsid "${xserver_prefix[@]}" env "${xserver_env[@]}" "${xserver_argv[@]}" </dev/null >>"${log:-/dev/null}" 2>&1 &
  xserver_pid=$!
  [ -n "${marker:-}" ] || return 0
  for ((i = 0; i < ${XSERVER_SECONDS:-20} * 10; i++)); do
    if grep -qF -- "$marker" "$file" 2>/dev/null; then
      xserver_display=$(grep -m1 -F -- "$marker" "$file" | sed -n "s/.*${marker}[[:space:]]*\(:[0-9][0-9]*\).*/\1/p")
      return 0
    fi
    kill -0 "$xserver_pid" 2>/dev/null || break
    sleep 0.1
  done
  xserver_failure "${xserver_argv[0]}" "$log"
  xserver_error+="; no \"$marker\" in $file"
  return 1
}

xserver_stop() {
  local g=$1 i
  [ -n "$g" ] || return 0
  kill -TERM -- "-$g" 2>/dev/null || return 0
  for ((i = 0; i < 50; i++)); do
    kill -0 -- "-$g" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$g" 2>/dev/null || true
  wait "$g" 2>/dev/null || true
}
