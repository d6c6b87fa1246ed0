/*
 * Turns the argument list into one Options record in two stages. The loop stores option values and
 * sets file names aside; what those names mean is decided after it, because --out-dir may follow
 * them and makes them all inputs. A value is checked as it is read, while conflicts between
 * options wait for the second stage. Refusals leave by an exception through refuser, so no
 * half-checked record is returned.
 */
#include "Options.h"

#include "Erreur.h"
#include "Noms.h"

namespace corvelle::rendu
{
namespace
{
    // The message may quote an argument holding substituted bytes, so it is made displayable
    // before it becomes a std::string. Being noreturn, it lets callers carry on without an else.
    [[noreturn]] void refuser (const juce::String& message)
    {
        throw outils::Erreur ((outils::affiche (message) + " (see --help)").toStdString(), outils::CODE_USAGE);
    }

    int entierStrict (const juce::String& option, const juce::String& texte)
    {
        // Nine digits give at most 999999999, which fits an int, so getIntValue cannot overflow. A
        // sign or a decimal point is refused; 0 passes, and the caller checks the range.
        if (texte.isEmpty() || ! texte.containsOnly ("0123456789") || texte.length() > 9)
            refuser (option + " expects a whole number, got '" + texte + "'");
        return texte.getIntValue();
    }

    juce::File fichier (const juce::String& chemin)
    {
        return outils::fichierDepuisArgument (chemin);
    }
} // namespace

Options analyserOptions (const juce::StringArray& arguments)
{
    Options o;
    juce::StringArray positionnels;
    bool finOptions = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        // A lone '-' is a file argument, as is everything after '--', even a second '--'. An empty
        // argument also lands here and is left to the check after the loop.
        if (finOptions || ! arg.startsWith ("-") || arg == "-")
        {
            positionnels.add (arg);
            continue;
        }
        if (arg == "--")
        {
            finOptions = true;
            continue;
        }

        // "--opt=VALUE" or "--opt VALUE".
        const auto nom = arg.upToFirstOccurrenceOf ("=", false, false);
        // Splitting at the first '=' leaves later ones in the value: --set=ratio=4 gives nom
        // "--set" and the value "ratio=4".
        const bool valeurJointe = arg.containsChar ('=');
        // Without a joined value this takes the next argument by advancing the loop's own i, so a
        // branch must call it exactly once. That argument is taken as it stands, even with a
        // leading '-': --track -x gives "-x". A joined value may be empty.
        auto valeur = [&]() -> juce::String
        {
            if (valeurJointe)
                return arg.fromFirstOccurrenceOf ("=", false, false);
            if (i + 1 >= arguments.size())
                refuser ("option " + nom + " needs a value");
            return arguments[++i];
        };
        // Without this, --json=no would be read as --json and switch on what it seems to switch
        // off.
        auto sansValeur = [&]
        {
            if (valeurJointe)
                refuser ("option " + nom + " takes no value");
        };

        // --set accumulates, its ID=VALUE text stored unparsed; an option that holds a single
        // value keeps the last one given.
        if (nom == "--set")
            o.reglages.push_back (valeur());
        else if (nom == "--state")
            o.etat = fichier (valeur());
        else if (nom == "--preset")
        {
            // Trimming serves the test alone: the name is kept as typed. Whether such a preset
            // exists is settled by the caller.
            o.preset = valeur();
            if (o.preset->trim().isEmpty())
                refuser ("--preset expects a preset's identifier or name");
        }
        else if (nom == "--list-presets")
            sansValeur(), o.listerPresets = true;
        else if (nom == "--save-state")
            o.sauverEtat = fichier (valeur());
        else if (nom == "--gr-plot")
            o.courbe = fichier (valeur());
        else if (nom == "--sidechain")
            o.cle = fichier (valeur());
        else if (nom == "--block")
        {
            o.bloc = entierStrict (nom, valeur());
            if (o.bloc < 1 || o.bloc > BLOC_MAX)
                refuser ("--block must be between 1 and " + juce::String (BLOC_MAX));
        }
        else if (nom == "--bits")
        {
            const auto texte = valeur();
            if (texte != "16" && texte != "24" && texte != "32")
                refuser ("--bits must be 16, 24 or 32, got '" + texte + "'");
            // bits alone cannot tell a typed 32 from the default 32; bitsDonnes can, and the FLAC
            // check below relies on it.
            o.bits = texte.getIntValue();
            o.bitsDonnes = true;
        }
        else if (nom == "--out-dir")
            o.dossierSortie = fichier (valeur());
        else if (nom == "-j" || nom == "--jobs")
        {
            // The minimum of 1 leaves 0 free to mean that -j was not given, which the check for
            // single renders relies on.
            o.taches = entierStrict (nom, valeur());
            if (o.taches < 1 || o.taches > TACHES_MAX)
                refuser (nom + " must be between 1 and " + juce::String (TACHES_MAX));
        }
        else if (nom == "--format")
        {
            const auto texte = valeur().toLowerCase();
            if (texte != "wav" && texte != "flac")
                refuser ("--format must be wav or flac, got '" + texte + "'");
            o.flac = texte == "flac";
        }
        else if (nom == "--progress-fd") // a batch's own: its child reports its progress there
        {
            o.fdProgression = entierStrict (nom, valeur());
            if (o.fdProgression < 3)
                refuser ("--progress-fd must name a descriptor above 2");
        }
        else if (nom == "--single-thread") // a batch's own: its children share the cores already
            sansValeur(), o.unSeulFil = true;
        else if (nom == "--auto")
            sansValeur(), o.autoReglage = true;
        else if (nom == "--track")
            o.piste = valeur();
        else if (nom == "--json")
            sansValeur(), o.json = true;
        else if (nom == "--quiet")
            sansValeur(), o.silencieux = true;
        else if (nom == "--help" || nom == "-h")
            sansValeur(), o.aide = true;
        else if (nom == "--version")
            sansValeur(), o.version = true;
        else
            refuser ("unknown option '" + nom + "'");
    }

    // Returning before the file arguments are checked lets --help work alone. The loop has still
    // read the whole line, so a bad option is refused even beside --help.
    if (o.aide || o.version || o.listerPresets)
        return o;
    // Joined to the working folder, an empty name would give the folder itself.
    for (const auto& p : positionnels)
        if (p.isEmpty())
            refuser ("empty file name");
    if (o.dossierSortie)
    {
        if (positionnels.isEmpty())
            refuser ("missing input files");
        if (o.courbe || o.sauverEtat)
            refuser ("--gr-plot and --save-state name one file: they cannot be used with --out-dir");
        // With --format flac alone, bits is still the default 32 and passes; adding --bits 32 is
        // refused.
        if (o.flac && o.bits == 32 && o.bitsDonnes)
            refuser ("FLAC output is integer only: --bits 16 or 24 (default 24), not 32");
        // Each name is an input here, even '-', which becomes a file of that name. entree and
        // sortie stay unset, so a batch must read entrees.
        for (const auto& p : positionnels)
            o.entrees.push_back (fichier (p));
        return o;
    }
    // taches is non-zero only when -j was given. When both options are present, the message names
    // --format.
    if (o.flac || o.taches != 0)
        refuser (juce::String (o.flac ? "--format" : "-j") + " is for batches: it needs --out-dir");
    if (positionnels.size() < 2)
        refuser (positionnels.isEmpty() ? "missing input and output files" : "missing output file");
    if (positionnels.size() > 2)
        refuser ("unexpected argument '" + positionnels[2] + "'");
    o.entree = fichier (positionnels[0]);
    // Only OUT gives '-' its special meaning: an IN of '-' is a file of that name in the working
    // folder.
    o.sortieStandard = positionnels[1] == "-";
    // /dev/stdout gives the audio a path like any other output; sortieStandard is what makes the
    // caller send the summary to stderr.
    o.sortie = o.sortieStandard ? juce::File ("/dev/stdout") : fichier (positionnels[1]);
    return o;
}

juce::String texteUsage()
{
    // The two limits are spliced in from BLOC_MAX and TACHES_MAX and follow those constants;
    // defaults such as 512 are typed out and must be changed by hand along with Options.
    // --progress-fd and --single-thread are not listed, being passed by a batch to its own
    // children. The text must stay ASCII, as juce::String expects of a plain const char*.
    return "usage: corvelle-render IN OUT [--preset NAME] [--set ID=VALUE]... [--state FILE] [--save-state FILE]\n"
           "                       [--block N] [--bits 16|24|32] [--gr-plot FILE.png] [--auto] [--track NAME]\n"
           "                       [--sidechain FILE] [--json] [--quiet]\n"
           "       corvelle-render IN... --out-dir DIR [-j N] [--format wav|flac] [same options]\n"
           "       corvelle-render --list-presets\n"
           "\n"
           "Compresses IN (WAV, AIFF, FLAC or Ogg; mono or stereo; up to 768 kHz) through the Corvelle\n"
           "processor and writes OUT at the same sample rate: FLAC when OUT ends in .flac, otherwise\n"
           "WAV (.wav, no extension, a device or a pipe). OUT '-' is standard output (a streamed WAV;\n"
           "the summary then goes to stderr). No output may be an input or another output.\n"
           "A file whose audio ends before its header says is rendered as far as it goes, with a warning.\n"
           "\n"
           "  --set ID=VALUE     set a parameter: threshold, ratio, attack, release, makeUp, mix, scHpf.\n"
           "                     VALUE is a number in the parameter's units (dB, %, or a choice index)\n"
           "                     or a choice as shown by a host (\"10:1\", \"0.3 ms\", \"Auto\", \"90 Hz\", \"Off\").\n"
           "                     Out-of-range values are clamped. Applied in order, after --state and --preset.\n"
           "  --preset NAME      start from a preset: a factory one by its identifier (\"batterie-colle\") or\n"
           "                     its name (\"Bus voix\"), or one of yours in ~/.config/Corvelle/Presets by its\n"
           "                     name. Applied after --state, before the --set values\n"
           "  --list-presets     print the factory presets with their values, then yours, and exit\n"
           "  --state FILE       restore a saved state block before --preset and the --set values\n"
           "  --save-state FILE  write the state block after the --set values\n"
           "  --block N          host block size, 1 to " +
           juce::String (BLOC_MAX) +
           " (default 512)\n"
           "  --bits B           output sample format: 16, 24 (integer) or 32 (float, default for WAV);\n"
           "                     FLAC is 16 or 24-bit (default 24)\n"
           "  --gr-plot FILE     draw the input envelope and the gain reduction as a PNG\n"
           "  --auto             run Auto on the file first, as a click in a playing host would (after\n"
           "                     --state and --set), then render the whole file with the settings it chose.\n"
           "                     Prints the Auto message; a run that fails leaves the settings unchanged\n"
           "  --track NAME       the host's name for the track (Auto aims at more reduction on drums)\n"
           "  --sidechain FILE   the detector listens to FILE (mono or stereo, at the input's sample rate)\n"
           "                     instead of the input, as a host's side-chain input; the gain still\n"
           "                     applies to the input. A shorter FILE is followed by silence (no\n"
           "                     compression), a longer one is cut. In a batch, the key of every input.\n"
           "                     Auto still listens to the input alone\n"
           "  --json             print the summary as one JSON object\n"
           "  --quiet            no text summary and no progress bar (--json still prints)\n"
           "  --out-dir DIR      batch: render every IN to DIR/<its name without extension>.wav (or .flac)\n"
           "  -j N, --jobs N     batch: N files at a time, 1 to " +
           juce::String (TACHES_MAX) +
           " (default: one per core)\n"
           "  --format F         batch: wav (default) or flac\n"
           "  -h, --help         print this help and exit\n"
           "  --version          print the version and exit\n";
}
} // namespace corvelle::rendu
