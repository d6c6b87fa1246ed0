#!/usr/bin/env bash
# Builds the Debian package (debian/) and checks it with lintian. Prints the
# package's path on its last line (out/corvelle_<version>_<arch>.deb).
#   package.sh               for this machine's architecture
#   package.sh --arch arm64  cross-built for 64-bit ARM (the tool-chain of test.sh --arm64)
# The build dependencies of debian/control are installed when missing. The
# package is built from a copy of the sources in a fixed folder of the user's
# cache, so the source tree stays clean and ccache finds the previous build's
# objects whatever folder the clone is in.
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$(pwd)

arch=$(dpkg --print-architecture)
croise=()
while [ $# -gt 0 ]; do
    case "$1" in
        --arch) arch="${2:?--arch needs an architecture}"; shift ;;
        *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

# One version number: the project's, which debian/changelog must repeat.
version=$(sed -n 's/^project(Corvelle VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
version_paquet=$(dpkg-parsechangelog -l debian/changelog -S Version 2>/dev/null || true)
if [ -z "$version" ] || [ "$version" != "$version_paquet" ]; then
    echo "package.sh: debian/changelog is at '${version_paquet:-?}' but the project is at '${version:-?}': add a changelog entry" >&2
    exit 1
fi

./scripts/deps.sh --package
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    [ "$arch" = arm64 ] || { echo "package.sh: only arm64 is cross-built here" >&2; exit 2; }
    # The arm64 libraries and the cross compiler; the build dependencies are
    # then those of the cross build that test.sh --arm64 already makes.
    ./scripts/deps.sh --arm64
    croise=(-a arm64 -d)
else
    manquants=$(dpkg-checkbuilddeps 2>&1 | sed -n 's/.*Unmet build dependencies: //p' |
        sed 's/([^)]*)//g; s/|[^ ]*//g; s/:native//g')
    if [ -n "$manquants" ]; then
        echo "Installing the build dependencies: $manquants"
        sudo_si_besoin=()
        [ "$(id -u)" -eq 0 ] || sudo_si_besoin=(sudo)
        DEBIAN_FRONTEND=noninteractive "${sudo_si_besoin[@]}" apt-get install -y --no-install-recommends $manquants
    fi
fi

cache="${XDG_CACHE_HOME:-$HOME/.cache}/corvelle/paquet/$arch"
source="$cache/corvelle-$version"
rm -rf "$source" "$cache"/corvelle_* "$cache"/corvelle-dbgsym_*
mkdir -p "$source"
# The sources: what git tracks (and new files not ignored), or the whole tree
# without its build folders when this is not a git checkout.
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -f "$f" ] && printf '%s\0' "$f"; done |
        tar --null -T - -cf - | tar -xf - -C "$source"
else
    tar --exclude='./build*' --exclude=./out --exclude=./.git -cf - . | tar -xf - -C "$source"
fi

export CCACHE_BASEDIR="$source" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
# debhelper gives the build a HOME of its own: keep the user's compiler cache.
if command -v ccache > /dev/null; then
    CCACHE_DIR=$(ccache -k cache_dir)
    export CCACHE_DIR
fi
export DEB_BUILD_OPTIONS="parallel=${CORVELLE_JOBS:-$(nproc)} nocheck"
journal="$cache/construction.log"
echo "Building the package in $source (log: $journal)"
(
    # One build at a time on this machine, as scripts/build.sh.
    exec 9>/tmp/corvelle-build.lock
    flock 9
    cd "$source"
    dpkg-buildpackage -b -us -uc "${croise[@]}"
) > "$journal" 2>&1 || { tail -n 40 "$journal" >&2; echo "package.sh: the package build failed (log: $journal)" >&2; exit 1; }

deb="$cache/corvelle_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "package.sh: no $deb after the build" >&2; exit 1; }
mkdir -p out
cp "$deb" out/

# lintian: no error, and every warning either fixed or overridden with its
# reason (debian/corvelle.lintian-overrides).
echo "lintian:"
lintian --fail-on error,warning --display-info "out/$(basename "$deb")"
echo "$racine/out/$(basename "$deb")"
