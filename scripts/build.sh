#!/usr/bin/env bash
# Configures and builds into build/ (or $CORVELLE_BUILD_DIR). One build at a
# time on this machine: the lock keeps concurrent builds from thrashing it.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVELLE_BUILD_DIR:-$racine/build}"
export CCACHE_BASEDIR="$racine" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
mkdir -p "$build"
exec 9>/tmp/corvelle-build.lock
flock 9
# Options given to an existing build tree configure it again (run.sh leaves
# the tests out, test.sh puts them back); JUCE is not compiled again for that.
if [ ! -f "$build/build.ninja" ] || [ -n "${CORVELLE_CMAKE_ARGS:-}" ]; then
    cmake -S "$racine" -B "$build" -G Ninja ${CORVELLE_CMAKE_ARGS:-} > /dev/null
fi
# Arguments are target names; none builds everything.
cibles=()
[ $# -gt 0 ] && cibles=(--target "$@")
cmake --build "$build" -j "${CORVELLE_JOBS:-2}" "${cibles[@]}"
