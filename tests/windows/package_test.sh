#!/bin/sh
# The Windows zip: cpack -G ZIP gives velmor-<version>-win64.zip with both
# programs (no DLL beyond the system's), README.md, LICENSE and VELMOR.CFG
# in CR LF; unpacked, its velmor.exe /H runs under Wine on a temporary tree.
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
for f in velmor.exe velmor-ru.exe README.md LICENSE VELMOR.CFG; do
  [ -f "$top/$f" ] || fail "$f missing from the zip"
done
cmp -s "$top/VELMOR.CFG" "$source/doc/VELMOR.CFG.example" || fail "VELMOR.CFG differs"
# Every line of VELMOR.CFG ends in CR LF.
lf=$(grep -c '' "$top/VELMOR.CFG")
crlf=$(grep -c "$(printf '\r')\$" "$top/VELMOR.CFG")
[ "$lf" = "$crlf" ] || fail "VELMOR.CFG has lines without CR LF"
if command -v x86_64-w64-mingw32-objdump >/dev/null; then
  for exe in velmor.exe velmor-ru.exe; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$top/$exe" | sed -n 's/.*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
    for dll in $dlls; do
      case $dll in
        KERNEL32.DLL|MSVCRT.DLL|SHELL32.DLL|USER32.DLL|ADVAPI32.DLL) ;;
        *) fail "$exe needs $dll" ;;
      esac
    done
  done
fi

# /H from the unpacked zip, on a temporary tree only.
mkdir -p "$work/c" "$work/home"
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }
out=$(cd "$work/c" && VELMOR_DRIVES="C=$(winpath "$work/c")" VELMOR_HOME="$(winpath "$work/home")" \
  VELMOR_WINE_BUILD="$build" "$source/tests/windows/wine_run.sh" "$top/velmor.exe" /H </dev/null) ||
  fail "velmor.exe /H failed"
printf '%s\n' "$out" | grep -q "VELMOR" || fail "velmor.exe /H showed no banner: $out"
echo "ok: $name.zip"
