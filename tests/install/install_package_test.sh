#!/bin/sh
# Installation: cmake --install and the Debian package put the programs in
# place byte for byte as built (their self-check depends on it), with the
# manual pages, the documents and the licence; the package is hardened as
# distributions build theirs and lintian finds no error in it; the program
# installed by dpkg into a clean root runs.
# Usage: install_package_test.sh CMAKE CPACK BUILDDIR SOURCEDIR [HARDENING]
# HARDENING: full (the default), no-fortify (a build without the optimiser,
# where FORTIFY checks nothing) or none (a build with VELMOR_HARDENING=OFF).
set -u
cmake=$1
cpack=$2
build=$3
source=$4
hardening=${5:-full}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmor-install.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
skipped=0
fail() {
  echo "FAIL: $*"
  status=1
}

# The installed tree under ROOT (DIR for cmake --install, ROOT/usr for dpkg).
check_tree() {
  where=$1
  for program in velmor velmor-ru; do
    if [ ! -x "$where/bin/$program" ]; then
      fail "$where/bin/$program is missing"
    elif ! cmp -s "$build/$program" "$where/bin/$program"; then
      fail "$where/bin/$program differs from the built $program"
    fi
    if [ ! -f "$where/share/man/man1/$program.1.gz" ] &&
       [ ! -f "$where/share/man/man1/$program.1" ]; then
      fail "the manual page $program(1) is missing under $where/share/man/man1"
    fi
  done
  for doc in README.md examples/VELMOR.CFG copyright; do
    [ -f "$where/share/doc/velmor/$doc" ] ||
      fail "$where/share/doc/velmor/$doc is missing"
  done
}

# 1. cmake --install into a prefix.
if "$cmake" --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1; then
  check_tree "$tmp/prefix"
else
  cat "$tmp/install.log"
  fail "cmake --install failed"
fi

# 2. The Debian package, built into the temporary folder.
if ! command -v dpkg >/dev/null 2>&1 || ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "SKIP: dpkg is not installed, so the Debian package is not built"
  [ "$status" -eq 0 ] && exit 77
  exit "$status"
fi
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" \
    >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  fail "cpack -G DEB failed"
  exit 1
fi
set -- "$tmp"/pkg/*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  ls -l "$tmp/pkg"
  fail "cpack did not leave exactly one package"
  exit 1
fi
deb=$1
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = velmor ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
field Maintainer | grep -q '.<.*@.*>$' || fail "Maintainer is '$(field Maintainer)'"
for lib in libc6 libstdc++6; do
  field Depends | grep -q "$lib" || fail "Depends '$(field Depends)' lacks $lib"
done
[ "$(field Description | wc -l)" -ge 3 ] ||
  fail "the package has no long description"

# lintian: no error (the unstripped programs are overridden in the package,
# with the reason; stripping them would break their self-check).
if command -v lintian >/dev/null 2>&1; then
  lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.out" 2>&1
  if grep -q '^E: ' "$tmp/lintian.out"; then
    cat "$tmp/lintian.out"
    fail "lintian reports errors in the package"
  fi
else
  echo "SKIP: lintian is not installed, so the package is not checked by it"
  skipped=1
fi

# 3. dpkg installs it into a clean root with an empty database.
root=$tmp/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" "$root/var/log"
: >"$admin/status"
: >"$admin/available"
# dpkg looks for ldconfig and start-stop-daemon along PATH, which for a
# user may lack the sbin directories; --path-include undoes the path-exclude
# filters of slim systems (no manual pages, no documents).
if PATH=$PATH:/usr/sbin:/sbin dpkg --root="$root" --log="$tmp/dpkg.log" \
    --force-depends --force-not-root --path-include='*' \
    --install "$deb" >"$tmp/dpkg.out" 2>&1; then
  check_tree "$root/usr"
  dpkg --root="$root" --status velmor | grep -q '^Status: install ok installed' ||
    fail "dpkg does not list velmor as installed"
else
  cat "$tmp/dpkg.out"
  fail "dpkg --install into a clean root failed"
fi

# 4. The installed programs are hardened: position-independent (type DYN),
# full RELRO (a GNU_RELRO segment and BIND_NOW), a stack protector and the
# checked (FORTIFY) calls of the C library.
check_hardening() {
  bin=$1
  readelf -hW "$bin" | grep -q 'Type: *DYN' || fail "$bin is not position-independent"
  readelf -lW "$bin" | grep -q 'GNU_RELRO' || fail "$bin has no GNU_RELRO segment"
  readelf -dW "$bin" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' ||
    fail "$bin is not linked with BIND_NOW (-z now)"
  readelf -sW --dyn-syms "$bin" >"$tmp/symbols"
  grep -q '__stack_chk_fail' "$tmp/symbols" || fail "$bin has no stack protector"
  if [ "$hardening" = full ]; then
    grep -Eq '__[a-z0-9_]+_chk@' "$tmp/symbols" ||
      fail "$bin calls no checked (FORTIFY) function"
  fi
}
if [ "$hardening" = none ]; then
  echo "the build is not hardened (VELMOR_HARDENING=OFF): nothing to check"
elif command -v readelf >/dev/null 2>&1; then
  for program in velmor velmor-ru; do
    [ -f "$root/usr/bin/$program" ] && check_hardening "$root/usr/bin/$program"
  done
  if [ "$hardening" = full ] && command -v hardening-check >/dev/null 2>&1; then
    # The five protections that the package promises: PIE, stack protector,
    # FORTIFY, RELRO and BIND_NOW. Control-flow protection is not among them
    # (it needs every object of the link, the C start files included, to be
    # marked for it).
    hardening-check --nocfprotection "$root/usr/bin/velmor" "$root/usr/bin/velmor-ru" \
      >"$tmp/hardening.out" 2>&1 ||
      { cat "$tmp/hardening.out"; fail "hardening-check finds a missing protection"; }
  fi
else
  echo "SKIP: readelf (binutils) is not installed, so the hardening is not checked"
  skipped=1
fi

# 5. The installed programs run, on a temporary drive, without the
# self-check warning; the defaults of the usage screen are those of the page.
c=$tmp/c
mkdir -p "$c"
defaults=$(grep '^ /Q\\-' "$source/doc/velmor.1" | sed "s/\\\\-/-/g; s/\\\\(aq/'/g")
for program in velmor velmor-ru; do
  bin=$root/usr/bin/$program
  [ -x "$bin" ] || continue
  (cd "$c" && HOME="$tmp/home" VELMOR_HOME="$tmp/home/.config/velmor" \
    VELMOR_DRIVES="C=$c" "$bin" /H </dev/null >"$tmp/$program.out" 2>&1)
  rc=$?
  [ "$rc" -eq 0 ] || fail "$program /H ended with exit code $rc"
  case $program in
    velmor) usage='Usage:  VELMOR' check='self-check' ;;
    *) usage='Использование:' check='самопроверка' ;;
  esac
  grep -qF "$usage" "$tmp/$program.out" || fail "$program /H shows no usage screen"
  grep -qF "$check" "$tmp/$program.out" && fail "$program warns that its self-check failed"
  tr -d ' \n' <"$tmp/$program.out" | grep -qF "$(printf '%s' "$defaults" | tr -d ' ')" ||
    fail "$program /H shows defaults other than those of velmor(1): $defaults"
  if [ "$status" -ne 0 ]; then
    echo "--- $program /H:"
    cat "$tmp/$program.out"
  fi
done

[ "$status" -eq 0 ] && echo "installed and packaged programs are the built ones and run"
[ "$status" -eq 0 ] && [ "$skipped" -ne 0 ] && exit 77
exit "$status"
