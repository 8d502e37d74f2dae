#!/bin/sh
# velmor.exe and velmor-ru.exe under Wine on a temporary tree: the listing
# (/S) and a default run whose questions are answered from a pipe give the
# same transcripts as the Linux programs, and the answers act on the disk.
# Usage: session_test.sh WINE_RUN VELMOR_EXE VELMOR_RU_EXE
set -u
run=$1 exe=$2 ru=$3
# One Wine prefix, the build's, for every program run here.
VELMOR_WINE_BUILD=$(cd "$(dirname "$exe")" && pwd)
export VELMOR_WINE_BUILD
work=$(mktemp -d "${TMPDIR:-/tmp}/velmor-session.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

tree() {
  rm -rf "$work/c" "$work/home"
  mkdir -p "$work/c/docs" "$work/c/Old Logs" "$work/c/empty" "$work/home"
  printf 'one\r\n' > "$work/c/docs/notes.txt"
  printf 'b\r\n' > "$work/c/docs/notes.bak"
  : > "$work/c/docs/zero.txt"
  printf 'x\n' > "$work/c/Old Logs/a.tmp"
  touch -d '2024-05-01 12:00' "$work/c/docs/notes.txt" "$work/c/docs/notes.bak" "$work/c/Old Logs/a.tmp"
}
velmor() {
  program=$1
  shift
  (cd "$work/c" && VELMOR_DRIVES="C=$(winpath "$work/c")" VELMOR_HOME="$(winpath "$work/home")" \
    TZ=UTC "$run" "$program" "$@")
}
expect() {
  printf '%s\n' "$2" > "$work/expected"
  printf '%s\n' "$3" > "$work/got"
  diff -u "$work/expected" "$work/got" >&2 || fail "$1"
}

tree
got=$(velmor "$exe" /S </dev/null) || fail "/S exit code"
expect "/S transcript" 'VELMOR 1.00 (22.12.2026)  Disk clean-up utility

Will be scan on C:

Found file "C:\OLDL~77L\A.TMP" (2 bytes).
Found file "C:\DOCS\NOTES.BAK" (3 bytes).
Found empty file "C:\DOCS\ZERO.TXT" (0 bytes).
Found empty directory "C:\EMPTY\".


══ All found on C: ══


 - Files  : 3 -- 5 bytes

 - Empty directories: 1' "$got"
[ -f "$work/c/docs/notes.bak" ] || fail "/S removed a file"

tree
got=$(printf 'YNYY' | velmor "$exe") || fail "default run exit code"
# The same transcript as the Linux program gives for this tree and these keys,
# but for the host path, which Windows writes with "\".
# The empty directory is answered No by the end of the input: no list
# element comes of it.
expect "default run transcript" 'VELMOR 1.00 (22.12.2026)  Disk clean-up utility

Will be scan on C:

All *.$$$, *.SWP will be deleted without query. Continue? Yes

In directory "C:\OLDL~77L\" exist:
 => A.TMP                    2 bytes  01/05/2024 12:00:00             Arc

WARNING: In the directory exist this files with name "A" only.
  Host path: "Old Logs\a.tmp"
Erase?  No

In directory "C:\DOCS\" exist:
 => NOTES.BAK                3 bytes  01/05/2024 12:00:00             Arc
    NOTES.TXT                5 bytes  01/05/2024 12:00:00             Arc
Found file "NOTES.BAK" (3 bytes).
WARNING: This files complimentary checking.
File removed.

Found empty file "C:\DOCS\ZERO.TXT" (0 bytes).
File removed.

Found empty directory "C:\EMPTY\".

New and not founded elements of list "Don'\''t remove files":
  C:\OLDL~77L\A.TMP  (New)


══ All found on C: ══


 - Files  : 3 -- 5 bytes
 - Removed: 2 -- 3 bytes

 - Empty directories: 1
 - Removed          : 0' "$got"
[ -f "$work/c/Old Logs/a.tmp" ] || fail "A.TMP answered No but removed"
[ ! -e "$work/c/docs/notes.bak" ] || fail "NOTES.BAK kept"
[ ! -e "$work/c/docs/zero.txt" ] || fail "ZERO.TXT kept"
[ -f "$work/c/docs/notes.txt" ] || fail "NOTES.TXT was never to go and is gone"

tree
got=$(velmor "$ru" /S </dev/null) || fail "velmor-ru /S exit code"
printf '%s\n' "$got" | grep -q 'C:\\DOCS\\NOTES.BAK' || fail "velmor-ru /S: $got"
# The self-check reads the PE file itself: one changed byte is noticed.
warning='WARNING: VELMOR.EXE does not match its build (self-check failed).'
tree
got=$(velmor "$exe" /H </dev/null) || fail "/H exit code"
case $got in *"$warning"*) fail "the intact program fails its self-check" ;; esac
python3 - "$exe" "$work/changed.exe" <<'PY' || fail "cannot change a byte"
import sys
image = bytearray(open(sys.argv[1], "rb").read())
at = image.find(b"Disk clean-up utility")
assert at >= 0
image[at + 11] = ord("U")
open(sys.argv[2], "wb").write(image)
PY
got=$(velmor "$work/changed.exe" /H </dev/null) || fail "/H exit code of the changed program"
case $got in *"$warning"*) ;; *) fail "one changed byte is not noticed: $got" ;; esac
echo ok
