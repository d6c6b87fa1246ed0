/*
 * Appends CSV rows to one file, flushing each row as it is written. The owner opens the file, sets
 * the failure callback and only then asks for the header, so that even a failed header is
 * reported. Rows from all threads meet in ecrire, whose mutex covers both the write and the
 * stopped flag. Once a write has failed, later rows are dropped.
 */
#include "Journal.h"

#include "Moniteur.h"

#include "link/Json.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace corvelle::moniteur
{
namespace
{
    juce::String decibels (float v)
    {
        // An infinite or NaN level leaves its cell empty.
        return std::isfinite (v) ? juce::String (v, 2) : juce::String();
    }
} // namespace

std::unique_ptr<Journal> Journal::ouvrir (const juce::String& chemin, juce::String& erreur)
{
    if (juce::File::createFileWithoutCheckingPath (chemin).isDirectory())
    {
        erreur = "cannot open the log " + chemin + ": it is a directory";
        return nullptr;
    }
    errno = 0;
    auto* f = std::fopen (chemin.toRawUTF8(), "a");
    if (f == nullptr)
    {
        const int e = errno;
        erreur = "cannot open the log " + chemin + ": " + juce::String (std::strerror (e));
        return nullptr;
    }
    return std::unique_ptr<Journal> (new Journal (f, chemin));
}

void Journal::commencer()
{
    // The C standard does not fix the starting position of a file opened with "a". Seeking to the
    // end makes ftell give the size, so a log being continued gets no second header.
    std::fseek (fichier, 0, SEEK_END);
    if (std::ftell (fichier) <= 0)
        ecrire (EN_TETE);
}

Journal::Journal (std::FILE* f, juce::String c)
    : fichier (f)
    , chemin (std::move (c))
{
}

Journal::~Journal()
{
    std::fclose (fichier);
}

bool Journal::actif()
{
    std::lock_guard<std::mutex> l (verrou);
    return ! arrete;
}

void Journal::mesure (const juce::String& heure, const juce::String& instance, const juce::String& piste, float reductionDb,
                      float entreeDb)
{
    ecrire (heure + "," + champCsv (instance) + "," + champCsv (piste) + ",measure," + decibels (reductionDb) + "," +
            decibels (entreeDb) + ",,");
}

void Journal::parametre (const juce::String& heure, const juce::String& instance, const juce::String& piste,
                         const juce::String& id, const juce::String& texte)
{
    ecrire (heure + "," + champCsv (instance) + "," + champCsv (piste) + ",parameter,,," + champCsv (id) + "," +
            champCsv (texte));
}

void Journal::ecrire (const juce::String& ligne)
{
    juce::String raison;
    {
        std::lock_guard<std::mutex> l (verrou);
        if (arrete)
            return;
        const auto* brut = ligne.toRawUTF8();
        const auto octets = tormise::reseau::utf8Valide (brut, std::strlen (brut)) + "\n"; // always UTF-8
        const auto n = octets.size();
        errno = 0;
        if (std::fwrite (octets.data(), 1, n, fichier) == n && std::fflush (fichier) == 0)
            return;
        // errno can still be 0 after a short write; EIO then gives the reason a text.
        const int e = errno != 0 ? errno : EIO;
        arrete = true;
        raison =
            "cannot write the log " + chemin + ": " + juce::String (std::strerror (e)) + "; logging stopped, the monitor goes on";
        std::clearerr (fichier);
    }
    // Called once verrou is released, so the callback may use actif() without deadlocking.
    if (echec)
        echec (raison);
}

juce::String champCsv (const juce::String& texte)
{
    auto net = propre (texte, 1000);
    // A spreadsheet would run a cell starting so as a formula: it is text.
    const auto premier = texte[0];
    // Tab and carriage return are tested on the raw text because propre has dropped them from net.
    if (net.startsWithChar ('=') || net.startsWithChar ('+') || net.startsWithChar ('-') || net.startsWithChar ('@') ||
        premier == '\t' || premier == '\r')
        net = "'" + net;
    if (! net.containsAnyOf (",\"") && ! net.startsWithChar (' ') && ! net.endsWithChar (' '))
        return net;
    // For example, a"b becomes "a""b".
    return "\"" + net.replace ("\"", "\"\"") + "\"";
}
} // namespace corvelle::moniteur
