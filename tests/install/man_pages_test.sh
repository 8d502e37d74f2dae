#!/bin/sh
# The manual pages: groff and man format both without a single warning, the
# Russian page declares its coding, and every switch of the program has its
# entry. Usage: man_pages_test.sh DOCDIR
set -u
doc=$1

for tool in groff man; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (packages groff-base and man-db)"
    exit 77
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmor-man.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0

# Runs a formatter; any output on standard error is a failure.
quiet() {
  label=$1
  shift
  if ! "$@" >/dev/null 2>"$tmp/err" || [ -s "$tmp/err" ]; then
    echo "FAIL: $label"
    cat "$tmp/err"
    status=1
  fi
}

for page in velmor velmor-ru; do
  file=$doc/$page.1
  quiet "groff -ww $page.1" groff -ww -z -Tutf8 -K utf8 -man "$file"
  quiet "man --warnings $page.1" \
    env LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$file"

  # Every switch of the help screens, written as the pages write them.
  for switch in '/!' '/\-' /N /C /L /R /I /Q /S /M /O /U /D /F /E '/\(aq' \
      '/\(dq' /Z /A /W /X /Y /G /B /J /V /T /K '/?' /H /P; do
    if ! grep -qxF ".B $switch" "$file"; then
      echo "FAIL: $page.1 has no entry for the switch $switch"
      status=1
    fi
  done
done

if [ "$(head -n 1 "$doc/velmor-ru.1")" != '.\" -*- coding: UTF-8 -*-' ]; then
  echo "FAIL: velmor-ru.1 does not begin with its coding line"
  status=1
fi

[ "$status" -eq 0 ] && echo "both manual pages format cleanly"
exit "$status"
