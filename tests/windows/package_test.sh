#!/bin/sh
# The Windows zip: cpack -G ZIP gives velmor-<version>-win64.zip with both
# programs (no DLL beyond the system's, and none that would keep the
# console's log-off and shut-down events from them; each with its manifest
# for long paths), the Windows README.txt, LICENSE.txt and the Windows
# example VELMOR.CFG, all three in CR LF; unpacked, both programs run under
# Wine on a temporary tree, and the shipped VELMOR.CFG is read without
# complaint.
# Usage: package_test.sh CPACK BUILD_DIR SOURCE_DIR PACKAGE_NAME
set -eu
cpack=$1 build=$2 source=$3 name=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/velmor-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && "$cpack" -G ZIP -B "$work/out" >/dev/null) || fail "cpack"
zip="$work/out/$name.zip"
[ -f "$zip" ] || fail "no $name.zip"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip") || fail "unpack"
top="$work/unpacked/$name"
found=$(cd "$top" && ls | sort | tr '\n' ' ')
[ "$found" = "LICENSE.txt README.txt VELMOR.CFG velmor-ru.exe velmor.exe " ] ||
  fail "the zip holds: $found"

# The text files: every line ends in CR LF, and each says what its source
# says.
crlf() { sed 's/\r$//; s/$/\r/' "$1"; }
for f in README.txt LICENSE.txt VELMOR.CFG; do
  lines=$(grep -c '' "$top/$f")
  ended=$(grep -c "$(printf '\r')\$" "$top/$f")
  [ "$lines" = "$ended" ] || fail "$f has lines without CR LF"
done
crlf "$source/doc/windows/README.txt" | cmp -s - "$top/README.txt" || fail "README.txt differs"
crlf "$source/LICENSE" | cmp -s - "$top/LICENSE.txt" || fail "LICENSE.txt differs"
cmp -s "$top/VELMOR.CFG" "$source/doc/windows/VELMOR.CFG" || fail "VELMOR.CFG differs"
# Written for Windows, not for the Linux program.
for word in '~/.config' 'velmor(1)' 'C:\\VAR' 'C:\\HOME' 'C:\\BOOT'; do
  ! grep -qF "$word" "$top/README.txt" "$top/VELMOR.CFG" || fail "the zip's texts name $word"
done

for exe in velmor.exe velmor-ru.exe; do
  grep -q 'longPathAware>true<' "$top/$exe" || fail "$exe has no long-path manifest"
  if command -v x86_64-w64-mingw32-objdump >/dev/null; then
    dlls=$(x86_64-w64-mingw32-objdump -p "$top/$exe" | sed -n 's/.*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
    for dll in $dlls; do
      case $dll in
        KERNEL32.DLL|MSVCRT.DLL|ADVAPI32.DLL) ;;
        *) fail "$exe needs $dll" ;;
      esac
    done
  fi
done

# Both programs from the unpacked zip, on a temporary tree only; then a
# listing with the shipped VELMOR.CFG in the program's home.
mkdir -p "$work/c" "$work/home"
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }
run() {
  (cd "$work/c" && VELMOR_DRIVES="C=$(winpath "$work/c")" VELMOR_HOME="$(winpath "$work/home")" \
    VELMOR_WINE_BUILD="$build" "$source/tests/windows/wine_run.sh" "$top/$1" "$2" </dev/null)
}
for exe in velmor.exe velmor-ru.exe; do
  out=$(run "$exe" /H) || fail "$exe /H failed"
  printf '%s\n' "$out" | grep -q "VELMOR" || fail "$exe /H showed no banner: $out"
done
cp "$top/VELMOR.CFG" "$work/home/VELMOR.CFG"
out=$(run velmor.exe /S) || fail "velmor.exe /S with the shipped VELMOR.CFG failed: $out"
case $out in *ERROR*|*WARNING*) fail "the shipped VELMOR.CFG is not read cleanly: $out" ;; esac
cmp -s "$top/VELMOR.CFG" "$work/home/VELMOR.CFG" || fail "a listing changed VELMOR.CFG"
echo "ok: $name.zip"
