#!/bin/sh
# Runs a Windows program of the build under Wine, headless, in a Wine prefix
# of its own under the build folder (made on first use, shared by the runs
# of one build; a program outside any build gets a prefix of its own for
# the run), and gives the program's exit code.
# Usage: wine_run.sh PROGRAM.exe [ARG...]
set -u
. "$(dirname "$0")/wine_prefix.sh"
prog=$1
shift
build=${VELMOR_WINE_BUILD:-$(cd "$(dirname "$prog")" && pwd)}
while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do
  build=$(dirname "$build")
done
own=
if [ "$build" = / ]; then
  own=$(mktemp -d "${TMPDIR:-/tmp}/velmor-wine.XXXXXX")
  build=$own
fi
wine_settings "$build"
make_prefix "$build"

# A test program of the build: now and then Wine (as Debian ships it, with
# no preloader to reserve its fixed addresses) cannot map its shared user
# data at start and exits with 1 before the program has run. A test program
# always prints something, so status 1 with nothing printed is that, and the
# program is started again, at most twice more. Both streams pass through as
# they come (a start that failed printed nothing); a copy of each only tells
# whether anything was printed. An interactive program (velmor.exe) runs as
# it is.
run_test_program() {
  seen=$(mktemp "${TMPDIR:-/tmp}/velmor-wine.XXXXXX")
  tries=1
  while :; do
    { { wine "$prog" "$@" 2>&1 1>&3 3>&-; echo $? >"$seen.status"; } |
      tee -a "$seen" >&2; } 3>&1 | tee -a "$seen"
    status=$(cat "$seen.status")
    [ "$status" -eq 1 ] && [ ! -s "$seen" ] && [ "$tries" -lt 3 ] || break
    tries=$((tries + 1))
  done
  [ "$tries" -eq 1 ] ||
    echo "wine_run: Wine ended before $prog started; run $tries was the one shown" >&2
  rm -f "$seen" "$seen.status"
}

case ${prog##*/} in
  *_tests.exe) run_test_program "$@" ;;
  # The program in this script's place, so that a signal sent to this
  # script (a break) reaches Wine, and through it the program.
  *) [ -n "$own" ] || exec wine "$prog" "$@"
     wine "$prog" "$@"; status=$? ;;
esac
[ -z "$own" ] || { wineserver -k >/dev/null 2>&1; rm -rf "$own"; }
# Wine gives a Windows exit code modulo 256, as a POSIX status.
exit $status
