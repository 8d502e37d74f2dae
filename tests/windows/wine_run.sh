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
wine "$prog" "$@"
status=$?
[ -z "$own" ] || { wineserver -k >/dev/null 2>&1; rm -rf "$own"; }
# Wine gives a Windows exit code modulo 256, as a POSIX status.
exit $status
