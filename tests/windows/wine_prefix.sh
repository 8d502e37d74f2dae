# Sourced by wine_run.sh and wine_server.sh: the Wine settings of a build's
# runs, and its prefix, made on first use.
# wine_settings BUILD: the prefix under BUILD (or VELMOR_WINEPREFIX), headless.
wine_settings() {
  export WINEPREFIX="${VELMOR_WINEPREFIX:-$1/wine-prefix}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}
# make_prefix BUILD: the prefix's first creation, serialised between runs.
make_prefix() {
  [ -d "$WINEPREFIX" ] && return 0
  mkdir -p "$1"
  (
    flock 9
    [ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
  ) 9>"$1/wine-prefix.lock"
}
