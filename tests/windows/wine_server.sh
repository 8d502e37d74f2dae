#!/bin/sh
# Keeps one Wine server up for the whole test run of a build, so that no run
# starts while the server is shutting down after the one before (a program
# started then is killed with exit code 1 before it shows anything).
# Usage: wine_server.sh start|stop BUILD
set -u
. "$(dirname "$0")/wine_prefix.sh"
action=$1 build=$2
wine_settings "$build"
case $action in
  start)
    make_prefix "$build"
    # A server left by the build (its test discovery) ends on its own once
    # idle; wait for that, then start the one that stays.
    timeout 20 wineserver -w || wineserver -k >/dev/null 2>&1
    # Neither the server nor the system processes that the first program
    # starts may hold a test's output open (a test waits for its end, ctest
    # too): the server starts here, and the session boots here, on /dev/null.
    wineserver -p </dev/null >/dev/null 2>&1 &&
      wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k >/dev/null 2>&1
    timeout 60 wineserver -w
    ;;
  *)
    echo "usage: wine_server.sh start|stop BUILD" >&2
    exit 2
    ;;
esac
