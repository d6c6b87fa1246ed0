/*
 * Carries one render from the options to the summary. Paths are checked and outputs opened first,
 * then the processor is configured and prepared, and the file is streamed through it while two
 * helpers measure the input and measure and write the output. The plot and the saved state are
 * made after the last block. Publishing comes last, so an earlier failure throws before any output
 * has been published. The processor outlives the render because its state and settings are read
 * again at the end.
 */
#include "RenduFichier.h"

#include "AutoRendu.h"
#include "Chemins.h"
#include "Courbe.h"
#include "EcrivainAudio.h"
#include "Erreur.h"
#include "FilAval.h"
#include "FichierSortie.h"
#include "LecteurAudio.h"
#include "Noms.h"
#include "Parametrage.h"
#include "Progression.h"
#include "Rendu.h"
#include "Sonie.h"

#include <chrono>
#include <iostream>
#include <unistd.h>

namespace corvelle::rendu
{
using outils::Erreur;
using outils::FichierSortie;

Resume rendreFichier (const Options& options)
{
    const auto debut = std::chrono::steady_clock::now();
    // Zero tells formatSortie that no bit depth was given.
    const auto format = formatSortie (options.sortie, options.bitsDonnes ? options.bits : 0);
    const bool flac = format == outils::FormatSortie::flac;
    // FLAC without an explicit depth takes 24 bits; in the other cases the option's value stands,
    // its default included.
    const int bits = flac && ! options.bitsDonnes ? 24 : options.bits;

    auto lecteur = outils::ouvrirAudio (options.entree);
    const int nbCanaux = lecteur->canaux();
    const double frequence = lecteur->frequence();

    // No output may replace an input or another output. The state file read by
    // --state may be replaced by --save-state only (an update in place).
    std::vector<FichierNomme> sorties{{options.sortie, "output"}};
    if (options.courbe)
        sorties.push_back ({*options.courbe, "plot"});
    std::vector<FichierNomme> entrees{{options.entree, "input"}};
    if (options.cle)
        entrees.push_back ({*options.cle, "side-chain"});
    if (options.etat)
        entrees.push_back ({*options.etat, "state file"});
    verifierChemins (entrees, sorties);
    if (options.sauverEtat)
    {
        sorties.push_back ({*options.sauverEtat, "state file"});
        verifierChemins ({{options.entree, "input"}}, sorties);
    }

    // The key, checked against the input before anything is written.
    std::optional<CleLaterale> cle;
    if (options.cle)
        cle.emplace (*options.cle, frequence);
    const int canauxCle = cle ? cle->canaux() : 0;

    // Every output is opened before the work starts, so that an unwritable place
    // is reported at once, and published only when all of them are complete.
    FichierSortie sortie =
        options.sortieStandard ? FichierSortie (STDOUT_FILENO, "output") : FichierSortie (options.sortie, "output");
    std::optional<FichierSortie> courbe, etatSauve;
    if (options.courbe)
        courbe.emplace (*options.courbe, "plot");
    if (options.sauverEtat)
        etatSauve.emplace (*options.sauverEtat, "state file");

    // A render is no instance in a session: it stays off the analyser link.
    auto processeur = std::make_unique<CorvelleProcessor> (CorvelleProcessor::Lien::absent);
    // The order sets the priority: a preset overrides the restored state, and each --set overrides
    // both. With a preset and one --set, only that one parameter departs from the preset. Auto,
    // further down, starts from the result.
    if (options.etat)
        restaurerEtat (*processeur, *options.etat);
    if (options.preset)
        appliquerPreset (*processeur, *options.preset);
    for (const auto& affectation : options.reglages)
        appliquerReglage (*processeur, affectation);
    if (options.piste)
    {
        juce::AudioProcessor::TrackProperties proprietes;
        proprietes.name = *options.piste;
        processeur->updateTrackProperties (proprietes);
    }
    preparerHote (*processeur, nbCanaux, frequence, options.bloc, canauxCle);

    // Auto listens to the start of the file as a playing host would feed it, sets
    // the knobs, and the whole file is then rendered from its start with a fresh
    // reader, the engine prepared afresh.
    std::optional<ResultatAuto> resultatAuto;
    if (options.autoReglage)
    {
        // A second reader leaves the main one at the start of the file, where rendre must find it.
        auto lecteurAuto = outils::ouvrirAudio (options.entree);
        resultatAuto = executerAuto (*processeur, *lecteurAuto, options.bloc);
        preparerHote (*processeur, nbCanaux, frequence, options.bloc, canauxCle);
    }

    outils::EcrivainAudio ecrivain (sortie, format, frequence, nbCanaux, bits);
    MesureNiveaux niveauxEntree, niveauxSortie;
    MesureSonie sonieEntree (nbCanaux, frequence), sonieSortie (nbCanaux, frequence);
    ReleveReduction reduction;
    std::optional<TraceCourbe> trace;
    // The trace exists exactly when the plot does, so the uses further down can rely on either
    // test.
    if (courbe)
        trace.emplace (COLONNES_COURBE, lecteur->prevues());
    juce::int64 total = 0;
    {
        // An unknown length becomes 0, which keeps the progress silent. The braces around this
        // part end the bar and both helpers before any warning is printed on stderr.
        const auto prevu = lecteur->prevues().value_or (0);
        Progression progression (! options.silencieux, prevu, (double)prevu / frequence, options.fdProgression);
        Etapes etapes;
        // The input is measured on a thread of its own, the output (measured,
        // encoded and written) on another, while the processor goes on with
        // the next piece.
        FilAval amont (nbCanaux, FRAMES_MORCEAU + options.bloc, ! options.unSeulFil,
                       [&] (const juce::AudioBuffer<float>& audio, int n)
                       {
                           niveauxEntree.ajouter (audio, n);
                           sonieEntree.ajouter (audio, n);
                       });
        etapes.entree = [&] (const juce::AudioBuffer<float>& audio, int n, juce::int64 debut)
        {
            // The measures go to the helper, but the trace is filled on the rendering thread, here
            // and in apresBloc, so it needs no lock.
            amont.confier (audio, n);
            if (trace)
                trace->entree (audio, n, debut);
        };
        etapes.apresBloc = [&] (juce::int64 debut, int longueur)
        {
            // Read right after processBlock, so the value belongs to the block just rendered. The
            // length goes with it because the last block may be shorter than the others.
            const float db = processeur->moteur.reductionDb.load();
            reduction.ajouter (longueur, db);
            if (trace)
                trace->bloc (debut, longueur, db);
            progression.avancer (debut + longueur);
            // This render is never stopped early; only an exception cuts it short.
            return true;
        };
        // The capacity covers any piece rendre can make: at most FRAMES_MORCEAU frames when blocks
        // are smaller than that, else one block. With blocks of 20000 frames a piece is 20000 and
        // the capacity 36384.
        FilAval aval (nbCanaux, FRAMES_MORCEAU + options.bloc, ! options.unSeulFil,
                      [&] (const juce::AudioBuffer<float>& audio, int n)
                      {
                          niveauxSortie.ajouter (audio, n);
                          sonieSortie.ajouter (audio, n);
                          if (! ecrivain.ecrire (audio, 0, n))
                          {
                              // The general message below is reached only if this call returns
                              // without throwing.
                              sortie.terminer(); // reports the system's reason
                              throw Erreur (("output " + outils::cite (options.sortie) + " could not be written").toStdString());
                          }
                      });
        etapes.sortie = [&] (const juce::AudioBuffer<float>& audio, int n, juce::int64) { aval.confier (audio, n); };
        total = rendre (*processeur, *lecteur, options.bloc, etapes, cle ? &*cle : nullptr);
        // When rendre returns, the last pieces may still be in the helpers' hands. Both are
        // finished here before the levels are read and the writer is closed, since their callbacks
        // use those same objects.
        amont.terminer();
        aval.terminer();
    }
    // The writer goes through sortie, so it must complete its data before the file itself is
    // finished.
    ecrivain.finir();
    sortie.terminer();

    Resume resume;
    // Collected only now, because an input shorter than its header says is discovered by reading
    // it to the end.
    auto avertissements = lecteur->avertissements();
    if (cle)
        avertissements.addArray (cle->avertissements());
    for (const auto& avertissement : avertissements)
    {
        std::cerr << "corvelle-render: warning: " << avertissement << std::endl;
        resume.avertissements.add (avertissement);
    }

    if (courbe)
    {
        // Uses the frames really rendered, not the length the header announced.
        const auto image = tracerCourbe (trace->colonnes (total), total, frequence, reduction,
                                         "corvelle-render: " + outils::affiche (options.entree.getFileName()));
        ecrirePng (image, *courbe->flux());
        courbe->terminer();
    }
    if (etatSauve)
    {
        juce::MemoryBlock bloc;
        // Taken after the render, so the saved state holds the preset, the --set values and what
        // Auto chose.
        processeur->getStateInformation (bloc);
        etatSauve->ecrire (bloc.getData(), bloc.getSize());
        etatSauve->terminer();
    }
    // Everything that can be completed has been by this point; a throw above leaves all the
    // outputs unpublished.
    sortie.publier();
    if (courbe)
        courbe->publier();
    if (etatSauve)
        etatSauve->publier();

    resume.entree = outils::affiche (options.entree);
    resume.sortie = options.sortieStandard ? juce::String ("-") : outils::affiche (options.sortie);
    if (options.courbe)
        resume.courbe = outils::affiche (*options.courbe);
    if (options.cle)
        resume.cle = outils::affiche (*options.cle);
    resume.formatSortie = flac ? "FLAC" : "WAV";
    resume.frequence = frequence;
    resume.canaux = nbCanaux;
    resume.echantillons = total;
    resume.bloc = options.bloc;
    resume.bits = bits;
    resume.niveauEntree = niveauxEntree.niveaux();
    resume.niveauSortie = niveauxSortie.niveaux();
    resume.sonieEntree = sonieEntree.resultat();
    resume.sonieSortie = sonieSortie.resultat();
    resume.reductionMaxDb = reduction.maxDb();
    resume.reductionMoyenneDb = reduction.moyenneDb();
    // Read back from the processor rather than from the options, so values that were snapped,
    // clamped or set by Auto appear as they took effect.
    resume.reglages = reglagesEffectifs (*processeur);
    resume.autoReglage = resultatAuto;
    const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
    // The time runs from the start of the function, so opening files, Auto and writing all count:
    // 60 s of audio in 2 s gives 30. The floor avoids a division by zero.
    resume.vitesse = resume.dureeS() / std::max (duree.count(), 1.0e-6);
    return resume;
}
} // namespace corvelle::rendu
