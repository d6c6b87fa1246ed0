#!/usr/bin/env bash
# The same set-up as run.sh, then every test. Options:
#   --asan          AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
#   --tsan          ThreadSanitizer build (build-tsan/)
#   --fuzz SECONDS  run each libFuzzer target for SECONDS instead of the normal
#                   suite's short run (10 s); 0 leaves the fuzzers out
#   --arm64         the engine and its tests, the LV2 and VST3 bundles and the renderer
#                   cross-built for 64-bit ARM (build-arm64/); the engine tests and a
#                   render run under qemu-user, the render compared with x86-64's
#   --package       the Debian package: built and checked with lintian (scripts/package.sh),
#                   then installed into a fresh Debian 12 root (debootstrap, cached in
#                   ~/.cache/corvelle/debootstrap), used there, purged (tests/paquet/);
#                   needs root and Debian's archive
#   --package-arm64 the arm64 package cross-built, its contents and every binary checked
#   PLUGINVAL=FILE  (environment) also run pluginval, an outside plug-in
#                   validator, on the built VST3 and LV2; without it the
#                   Pluginval.* tests report themselves skipped
# Besides the main build's tests, a Debug build of the engine alone runs its tests
# natively and under qemu-x86_64 as a Core 2 and a Haswell (build-moteur-debug/).
set -euo pipefail
# A relative PLUGINVAL is relative to where test.sh was called from.
if [ -n "${PLUGINVAL:-}" ] && [ -e "$PLUGINVAL" ]; then
    PLUGINVAL=$(realpath "$PLUGINVAL")
    export PLUGINVAL
fi
cd "$(dirname "$0")"
racine=$(pwd)

mode=""
fuzz=10
while [ $# -gt 0 ]; do
    case "$1" in
        --asan) mode=asan ;;
        --tsan) mode=tsan ;;
        --arm64) mode=arm64 ;;
        --package) mode=package ;;
        --package-arm64) mode=package-arm64 ;;
        --fuzz) fuzz="${2:?--fuzz needs a number of seconds}"; shift ;;
        *) echo "test.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

# package.sh's output is shown as it comes (through the same stderr, never
# reopened: a log file there keeps what came before) and its last line, the
# package's path, kept.
if [ "$mode" = package ] || [ "$mode" = package-arm64 ]; then
    journal=$(mktemp)
    trap 'rm -f "$journal"' EXIT
    if [ "$mode" = package ]; then
        ./scripts/package.sh | tee "$journal" >&2
        tests/paquet/installation.sh "$(tail -n 1 "$journal")"
    else
        ./scripts/package.sh --arch arm64 | tee "$journal" >&2
        tests/paquet/contenu.sh "$(tail -n 1 "$journal")"
    fi
    exit 0
fi

if [ "$mode" = arm64 ]; then
    ./scripts/deps.sh --arm64
    build="$racine/build-arm64"
    # JUCE's CMake files are the x86 package's (its helper juceaide runs here);
    # the modules are sources, compiled for arm64 like the rest.
    juce_dir="$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$' | head -1)")"
    # These machines have no binfmt handler: the toolchain file makes ctest, and
    # the LV2 bundle's manifest step, run each arm64 program as
    # qemu-aarch64-static -L /usr/aarch64-linux-gnu PROGRAM (see there).
    export CORVELLE_CMAKE_ARGS="-DCMAKE_TOOLCHAIN_FILE=$racine/cmake/aarch64-linux-gnu.cmake -DCORVELLE_BENCH=OFF -DJUCE_DIR=$juce_dir"
    CORVELLE_BUILD_DIR="$build" ./scripts/build.sh engine_tests Corvelle_LV2 Corvelle_VST3 corvelle-render
    ctest --test-dir "$build" --output-on-failure --timeout 600
    # The same file rendered by the arm64 and the x86-64 renderer.
    unset CORVELLE_CMAKE_ARGS
    ./scripts/deps.sh --tests
    ./scripts/build.sh corvelle-render
    tests/arm64/memeRendu.sh "$build/tools/render/corvelle-render" "$racine/build/tools/render/corvelle-render"
    exit 0
fi

./scripts/deps.sh --tests

build="$racine/build"
export CORVELLE_CMAKE_ARGS="-DCORVELLE_TESTS=ON -DCORVELLE_BENCH=ON"
if [ -n "$mode" ]; then
    build="$racine/build-$mode"
    # The hosting tests load the plug-in binaries into a second copy of JUCE built
    # for hosting; under a sanitizer they would need an instrumented copy of both.
    export CORVELLE_CMAKE_ARGS="-DCORVELLE_TESTS=ON -DCORVELLE_SANITIZE=$mode -DCORVELLE_BENCH=OFF -DCORVELLE_HOST_TESTS=OFF"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$racine/tests/sanitizers/ubsan.supp"
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$racine/tests/sanitizers/tsan.supp"
    export LSAN_OPTIONS="suppressions=$racine/tests/sanitizers/lsan.supp"
fi
CORVELLE_BUILD_DIR="$build" ./scripts/build.sh
if [ -z "$mode" ]; then
    ./scripts/install-plugins.sh "$build"
fi

if [ -z "$mode" ]; then
    if [ -z "${PLUGINVAL:-}" ]; then
        echo "test.sh: PLUGINVAL is not set: the pluginval tests (Pluginval.*) will be skipped"
    elif [ ! -x "$PLUGINVAL" ]; then
        echo "test.sh: PLUGINVAL=$PLUGINVAL is not an executable file: the pluginval tests (Pluginval.*) will be skipped"
    else
        echo "test.sh: pluginval: $PLUGINVAL"
    fi
fi
# Whatever the tests write in temporary folders stays inside the build tree.
export TMPDIR="$build/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
ctest --test-dir "$build" --output-on-failure --timeout 600

# The engine alone (no JUCE) in a Debug build of its own (build-moteur-debug/):
# its tests, the check of its per-instruction-set objects, and its tests run by
# qemu as processors without AVX-512 (a Core 2, a Haswell).
if [ -z "$mode" ]; then
    CORVELLE_BUILD_DIR="$racine/build-moteur-debug" \
        CORVELLE_CMAKE_ARGS="-DCORVELLE_ENGINE_ONLY=ON -DCMAKE_BUILD_TYPE=Debug -DCORVELLE_TESTS=ON -DCORVELLE_BENCH=OFF" \
        ./scripts/build.sh engine_tests
    ctest --test-dir "$racine/build-moteur-debug" --output-on-failure --timeout 600
fi

# The libFuzzer targets (a clang build of their own, in build-fuzz/), after the
# seed corpora have been replayed by ctest. Sanitizer runs leave them out.
if [ -z "$mode" ] && [ "$fuzz" != 0 ]; then
    "$racine/scripts/fuzz.sh" "$fuzz"
fi
