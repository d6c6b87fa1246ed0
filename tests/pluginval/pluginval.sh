#!/usr/bin/env bash
# pluginval, an outside plug-in validator, on the built VST3 or LV2 at its
# strictest level (10). Optional: PLUGINVAL names its binary (./test.sh passes
# it on); when it is unset or not there, the test says so and reports itself
# skipped (exit 77, ctest's SKIP_RETURN_CODE).
#
#   pluginval.sh vst3 PLUGIN.so      ORDER [DISABLED-TESTS]
#   pluginval.sh lv2  BUNDLE.lv2 URI ORDER [DISABLED-TESTS]
#
# ORDER is "fixed" (the validator's own test order, with the editor tests under
# Xvfb) or "random" (four shuffled orders with fixed seeds; the first run opens
# the editor, the other three leave the editor tests out to keep the time down).
# DISABLED-TESTS, for the random orders only, is a file of test names the
# validator leaves out (one per line; lines starting with # match no test name
# and serve as comments).
set -euo pipefail

SAUT=77
if [ -z "${PLUGINVAL:-}" ]; then
    echo "pluginval skipped: PLUGINVAL is not set (it names the validator's binary)"
    exit $SAUT
fi
if [ ! -x "$PLUGINVAL" ]; then
    echo "pluginval skipped: PLUGINVAL=$PLUGINVAL is not an executable file"
    exit $SAUT
fi

format="$1"
shift
case "$format" in
    vst3)
        # The bundle holding Contents/<arch>/Corvelle.so.
        cible=$(dirname "$(dirname "$(dirname "$1")")")
        shift
        ;;
    lv2)
        bundle="$1"
        cible="$2"
        shift 2
        ;;
    *)
        echo "pluginval.sh: unknown format $format" >&2
        exit 2
        ;;
esac
ordre="$1"
desactives="${2:-}"

travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

# The validator finds JUCE-hosted LV2 bundles only in ~/.lv2 and the system
# folders: a private home holds a link to the freshly built bundle. The VST3 is
# given by path; its run gets a private home too, so that nothing the validator
# or the plug-in writes lands in the user's.
export HOME="$travail/maison" XDG_CONFIG_HOME="$travail/maison/.config"
mkdir -p "$HOME/.lv2"
if [ "$format" = lv2 ]; then
    ln -s "$(cd "$bundle" && pwd)" "$HOME/.lv2/"
fi

# The plug-in looks for an analyser on six ports from TORMISE_PORT_ESSAI: take
# six free ones below the kernel's ephemeral range, so that an analyser running
# on the default ports (47860-47865) or another test's never sees these runs.
TORMISE_PORT_ESSAI=$(/usr/bin/python3 "$(dirname "$0")/../support/ports_libres.py")
export TORMISE_PORT_ESSAI

# The validator reads any of its options from the environment too: keep stray
# ones (a CI's VERBOSE, say) out of these runs.
for option in STRICTNESS_LEVEL RANDOM_SEED TIMEOUT_MS VERBOSE SKIP_GUI_TESTS REPEAT RANDOMISE DATA_FILE \
    OUTPUT_DIR DISABLED_TESTS SAMPLE_RATES BLOCK_SIZES VST3VALIDATOR; do
    unset "$option"
done

echec=0
lancer() # DESCRIPTION ARGS...
{
    local description="$1"
    shift
    local debut
    debut=$(date +%s%N)
    echo "=== pluginval $format, $description"
    if "$@" --strictness-level 10 --validate "$cible" > "$travail/journal.txt" 2>&1; then
        local ms=$((($(date +%s%N) - debut) / 1000000))
        printf '=== passed in %d.%d s\n' $((ms / 1000)) $((ms % 1000 / 100))
    else
        cat "$travail/journal.txt"
        echo "=== FAILED: pluginval $format, $description"
        echec=1
    fi
    grep -E '^INFO: .* is disabled' "$travail/journal.txt" || true
}

avecEcran=(xvfb-run -a -s "-screen 0 1280x1024x24" "$PLUGINVAL")
case "$ordre" in
    fixed)
        lancer "fixed order, with the editor" "${avecEcran[@]}"
        ;;
    random)
        options=()
        [ -n "$desactives" ] && options=(--disabled-tests "$desactives")
        premiere=1
        for graine in 3 5 8 13; do
            if [ $premiere = 1 ]; then
                lancer "random order, seed $graine, with the editor" "${avecEcran[@]}" --randomise --random-seed $graine "${options[@]}"
                premiere=0
            else
                lancer "random order, seed $graine" "$PLUGINVAL" --randomise --random-seed $graine --skip-gui-tests "${options[@]}"
            fi
        done
        ;;
    *)
        echo "pluginval.sh: unknown order $ordre" >&2
        exit 2
        ;;
esac
exit $echec
