/*
 * Formats a finished render's summary as aligned text for reading or as one JSON object for
 * programs. Both forms take the same Resume and change nothing in it. They differ on values that
 * are not finite: the text shows "-inf" for them where db is used, and the JSON gives null where
 * nombreJson is used. Optional parts, such as the plot, the side-chain and Auto, are left out when
 * the render had none.
 */
#include "Resume.h"

#include "link/Json.h"

#include <charconv>
#include <cmath>

namespace corvelle::rendu
{
namespace
{
    // Two decimals, so -18.456 prints as -18.46. NaN also prints as "-inf", so a value that was
    // not measured must be caught before it gets here.
    juce::String db (double v)
    {
        return std::isfinite (v) ? juce::String (v, 2) : juce::String ("-inf");
    }

    juce::var nombreJson (double v)
    {
        // JSON has no way to write infinity or NaN; an empty var is written as null.
        return std::isfinite (v) ? juce::var (v) : juce::var();
    }

    juce::String texteSonie (const Sonie& s)
    {
        // Tested first because the other fields hold NaN when nothing was measured.
        if (! s.mesuree)
            return "not measured below " + juce::String ((int)FREQUENCE_MIN_SONIE) + " Hz";
        return db (s.integreLufs) + " LUFS integrated, range " + juce::String (s.plageLu, 2) + " LU, true peak " +
               db (s.creteVraieDbtp) + " dBTP";
    }

    juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> paires)
    {
        // The object is reference-counted and the returned var keeps it alive. Copies of that var
        // share it, which lets jsonResume add properties after the object is built.
        auto* o = new juce::DynamicObject();
        for (const auto& [cle, valeur] : paires)
            o->setProperty (cle, valeur);
        return juce::var (o);
    }
    juce::var objetSonie (const Sonie& s)
    {
        return objet ({{"integrated", nombreJson (s.integreLufs)},
                       {"range", nombreJson (s.plageLu)},
                       {"truePeak", nombreJson (s.creteVraieDbtp)}});
    }

    // A float as the shortest decimal that reads back as the same float
    // (-11.8, not -11.800000190734863).
    juce::var nombreCourt (float v)
    {
        char texte[32];
        // to_chars writes no terminating zero, so the length comes from the end pointer. 32
        // characters are ample for the shortest form of any float, so the error code is not looked
        // at.
        const auto fin = std::to_chars (texte, texte + sizeof (texte), v).ptr;
        return juce::String (texte, (size_t)(fin - texte)).getDoubleValue();
    }
} // namespace

juce::String texteResume (const Resume& r)
{
    juce::String t;
    // Labels are padded to 17 columns so that the values line up, and a new label must keep that
    // width. The side-chain and plot lines vanish whole, line break included, when their path is
    // empty.
    t << "Input            " << r.entree << "\n"
      << (r.cle.isNotEmpty() ? "Side-chain       " + r.cle + "\n" : juce::String()) << "Output           " << r.sortie << " ("
      << r.formatSortie << ", " << r.bits << (r.bits == 32 ? "-bit float" : "-bit") << ")\n"
      << "Duration         " << juce::String (r.dureeS(), 3) << " s (" << r.echantillons << " samples at " << r.frequence
      << " Hz, " << (r.canaux == 1 ? "mono" : "stereo") << ", blocks of " << r.bloc << ")\n"
      << "Input level      peak " << db (r.niveauEntree.creteDbfs) << " dBFS, RMS " << db (r.niveauEntree.rmsDbfs) << " dBFS\n"
      << "Output level     peak " << db (r.niveauSortie.creteDbfs) << " dBFS, RMS " << db (r.niveauSortie.rmsDbfs) << " dBFS\n"
      << "Loudness in      " << texteSonie (r.sonieEntree) << "\n"
      << "Loudness out     " << texteSonie (r.sonieSortie) << "\n"
      << "Gain reduction   max " << db (r.reductionMaxDb) << " dB, mean " << db (r.reductionMoyenneDb) << " dB\n"
      << (r.courbe.isNotEmpty() ? "Plot             " + r.courbe + "\n" : juce::String()) << "Settings\n";
    for (const auto& reglage : r.reglages)
        t << "  " << reglage.nom.paddedRight (' ', 14) << reglage.texte << "\n";
    if (r.autoReglage)
        t << "Auto             " << r.autoReglage->message << "\n";
    // The sign is given as UTF-8 bytes through CharPointer_UTF8, because a juce::String built from
    // a plain literal expects ASCII.
    t << "Speed            " << juce::String (r.vitesse, 1) << juce::String (juce::CharPointer_UTF8 ("\xc3\x97"))
      << " real time\n";
    return t;
}

juce::String jsonResume (const Resume& r)
{
    // Held by a bare pointer until juce::var (reglages) takes it over below. The properties are
    // keyed by parameter ID, and their values are the displayed texts with units, not numbers.
    auto* reglages = new juce::DynamicObject();
    for (const auto& reglage : r.reglages)
        reglages->setProperty (reglage.id, reglage.texte);

    const auto tout = objet ({
        {"input", r.entree},
        {"output", r.sortie},
        {"sampleRate", r.frequence},
        {"channels", r.canaux},
        {"samples", r.echantillons},
        {"durationS", r.dureeS()},
        {"blockSize", r.bloc},
        {"bits", r.bits},
        {"inputLevel",
         objet ({{"peakDbfs", nombreJson (r.niveauEntree.creteDbfs)}, {"rmsDbfs", nombreJson (r.niveauEntree.rmsDbfs)}})},
        {"outputLevel",
         objet ({{"peakDbfs", nombreJson (r.niveauSortie.creteDbfs)}, {"rmsDbfs", nombreJson (r.niveauSortie.rmsDbfs)}})},
        {"loudness", objet ({{"input", objetSonie (r.sonieEntree)}, {"output", objetSonie (r.sonieSortie)}})},
        {"gainReduction", objet ({{"maxDb", r.reductionMaxDb}, {"meanDb", r.reductionMoyenneDb}})},
        {"settings", juce::var (reglages)},
        {"speed", r.vitesse},
    });
    // These two keys are absent, not null, when there is no such file, while "format" and
    // "warnings" are present in every summary, the latter as an empty array if need be.
    if (r.cle.isNotEmpty())
        tout.getDynamicObject()->setProperty ("sidechain", r.cle);
    if (r.courbe.isNotEmpty())
        tout.getDynamicObject()->setProperty ("plot", r.courbe);
    tout.getDynamicObject()->setProperty ("format", r.formatSortie);
    juce::Array<juce::var> avertissements;
    for (const auto& a : r.avertissements)
        avertissements.add (a);
    tout.getDynamicObject()->setProperty ("warnings", avertissements);
    if (r.autoReglage)
    {
        // Unlike "settings", these are numbers. nombreCourt keeps a float such as -11.8 from
        // appearing with the digits of its conversion to double.
        auto* consignes = new juce::DynamicObject();
        for (const auto& [id, valeur] : r.autoReglage->consignes)
            consignes->setProperty (id, nombreCourt (valeur));
        tout.getDynamicObject()->setProperty (
            "auto", objet ({{"message", r.autoReglage->message}, {"consignes", juce::var (consignes)}}));
    }
    return tormise::reseau::texteJson (tout);
}
} // namespace corvelle::rendu
