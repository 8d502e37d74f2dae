#!/bin/sh
# Installation: cmake --install and the Debian package put the programs in
# place byte for byte as built (their self-check depends on it), with the
# manual pages and the documents; the program installed by dpkg into a clean
# root runs. Usage: install_package_test.sh CMAKE CPACK BUILDDIR SOURCEDIR
set -u
cmake=$1
cpack=$2
build=$3
source=$4

tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmor-install.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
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
  for doc in README.md examples/VELMOR.CFG; do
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

# 4. The installed programs run, on a temporary drive, without the
# self-check warning; the defaults of the usage screen are those of the page.
c=$tmp/c
mkdir -p "$c"
defaults=$(grep '^ /Q\\-' "$source/doc/velmor.1" | sed "s/\\\\-/-/g; s/\\\\(aq/'/g")
for program in velmor velmor-ru; do
  bin=$root/usr/bin/$program
  [ -x "$bin" ] || continue
  (cd "$c" && VELMOR_DRIVES="C=$c" "$bin" /H </dev/null >"$tmp/$program.out" 2>&1)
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
exit "$status"
