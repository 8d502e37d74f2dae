#!/bin/sh
# The example VELMOR.CFG is a file the program reads as it stands: CR LF
# line ends, and a run on a temporary drive honours its three lists and
# leaves it unchanged. Usage: example_config_test.sh PROGRAM EXAMPLE
set -u
prog=$1
example=$2

tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmor-cfg.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# Every line ends in exactly one CR LF.
if ! tr -d '\r' <"$example" | sed 's/$/\r/' | cmp -s - "$example"; then
  fail "the example does not have CR LF line ends throughout"
fi

# A drive C: laid out as the example's paths expect (the default map C=/).
c=$tmp/c
mkdir -p "$c/home/user" "$c/var/lib/pkg" "$c/mnt" "$c/gone/deeper"
echo thesis >"$c/home/user/thesis.bak"   # Don't remove files, permanent
: >"$c/home/user/lock.tmp"               # Don't remove files, empty file
echo draft >"$c/home/user/draft.bak"     # a target the lists do not protect
echo state >"$c/var/lib/pkg/state.bak"   # under Don't scan
cp "$example" "$c/VELMOR.CFG"

# No questions (/N), and no list changes to save (/T-): any question would
# meet the end of input and end the run with a break.
(cd "$c" && HOME="$tmp/home" VELMOR_HOME="$tmp/home/.config/velmor" \
  VELMOR_DRIVES="C=$c" "$prog" /N /T- </dev/null >"$tmp/out" 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with exit code $rc"
if grep -q 'ERROR\|Illegal\|Invalid' "$tmp/out"; then
  fail "the program reported an error"
fi
for kept in home/user/thesis.bak home/user/lock.tmp var/lib/pkg/state.bak; do
  [ -e "$c/$kept" ] || fail "$kept was removed although the example protects it"
done
[ -d "$c/mnt" ] || fail "the empty directory mnt was removed although the example protects it"
[ -e "$c/home/user/draft.bak" ] && fail "draft.bak was not removed"
[ -e "$c/gone" ] && fail "the empty directories under gone were not removed"
cmp -s "$example" "$c/VELMOR.CFG" || fail "the run changed VELMOR.CFG"

if [ "$status" -ne 0 ]; then
  echo "--- the program's output:"
  cat "$tmp/out"
else
  echo "the example VELMOR.CFG is read and honoured"
fi
exit "$status"
