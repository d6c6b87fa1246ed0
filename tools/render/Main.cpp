// corvelle-render: compresses an audio file through CorvelleProcessor, driven
// exactly as a host drives it, and writes the result as WAV.

#include "AudioFichiers.h"
#include "AutoRendu.h"
#include "Courbe.h"
#include "Erreur.h"
#include "FichierSortie.h"
#include "Options.h"
#include "Parametrage.h"
#include "Progression.h"
#include "Rendu.h"
#include "Resume.h"

#include <iostream>

namespace
{
using namespace corvelle;
using outils::Erreur;
using outils::FichierSortie;

int executer (const juce::StringArray& arguments)
{
    const auto options = rendu::analyserOptions (arguments);
    if (options.aide)
    {
        std::cout << rendu::texteUsage() << std::flush;
        return 0;
    }

    auto audio = outils::lireAudio (options.entree);
    const auto entree = audio.canaux; // kept for the levels and the plot

    // Every output is opened before the work starts, so that an unwritable place
    // is reported at once, and published only when all of them are complete.
    FichierSortie sortie (options.sortie, "output");
    std::optional<FichierSortie> courbe, etatSauve;
    if (options.courbe)
        courbe.emplace (*options.courbe, "plot");
    if (options.sauverEtat)
        etatSauve.emplace (*options.sauverEtat, "state file");

    auto processeur = std::make_unique<CorvelleProcessor>();
    if (options.etat)
        rendu::restaurerEtat (*processeur, *options.etat);
    for (const auto& affectation : options.reglages)
        rendu::appliquerReglage (*processeur, affectation);

    const int nbCanaux = audio.canaux.getNumChannels();
    const int total = audio.canaux.getNumSamples();
    if (options.piste)
    {
        juce::AudioProcessor::TrackProperties proprietes;
        proprietes.name = *options.piste;
        processeur->updateTrackProperties (proprietes);
    }
    rendu::preparerHote (*processeur, nbCanaux, audio.frequence, options.bloc);

    // Auto listens to the file as a playing host would feed it, sets the knobs,
    // and the whole file is then rendered from its start, the engine prepared afresh.
    std::optional<rendu::ResultatAuto> resultatAuto;
    if (options.autoReglage)
    {
        resultatAuto = rendu::executerAuto (*processeur, audio.canaux, audio.frequence, options.bloc);
        rendu::preparerHote (*processeur, nbCanaux, audio.frequence, options.bloc);
    }

    rendu::ReleveReduction reduction;
    {
        rendu::Progression progression (! options.silencieux, total, total / audio.frequence);
        rendu::rendre (*processeur, audio.canaux, options.bloc,
                       [&] (int debut, int longueur)
                       {
                           reduction.ajouter (longueur, processeur->moteur.reductionDb.load());
                           progression.avancer (debut + longueur);
                       });
    }

    outils::ecrireWav (sortie.flux(), audio.canaux, audio.frequence, options.bits);
    sortie.terminer();
    if (courbe)
    {
        const auto image =
            rendu::tracerCourbe (entree, audio.frequence, reduction, "corvelle-render: " + options.entree.getFileName());
        rendu::ecrirePng (image, *courbe->flux());
        courbe->terminer();
    }
    if (etatSauve)
    {
        juce::MemoryBlock bloc;
        processeur->getStateInformation (bloc);
        etatSauve->ecrire (bloc.getData(), bloc.getSize());
        etatSauve->terminer();
    }
    sortie.publier();
    if (courbe)
        courbe->publier();
    if (etatSauve)
        etatSauve->publier();

    rendu::Resume resume;
    resume.entree = options.entree;
    resume.sortie = options.sortie;
    resume.courbe = options.courbe.value_or (juce::File());
    resume.frequence = audio.frequence;
    resume.canaux = nbCanaux;
    resume.echantillons = total;
    resume.bloc = options.bloc;
    resume.bits = options.bits;
    resume.niveauEntree = rendu::mesurer (entree);
    resume.niveauSortie = rendu::mesurer (audio.canaux);
    resume.reductionMaxDb = reduction.maxDb();
    resume.reductionMoyenneDb = reduction.moyenneDb();
    resume.reglages = rendu::reglagesEffectifs (*processeur);
    resume.autoReglage = resultatAuto;

    if (options.json)
        std::cout << rendu::jsonResume (resume) << std::endl;
    else if (! options.silencieux)
        std::cout << rendu::texteResume (resume) << std::flush;
    if (! std::cout)
        throw Erreur ("the summary could not be written to standard output");
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // A message manager on this thread, as in a host: the processor may own timers.
    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        juce::StringArray arguments; // as UTF-8, as the shell passes them
        for (int i = 1; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));
        return executer (arguments);
    }
    catch (const Erreur& e)
    {
        std::cerr << "corvelle-render: " << e.what() << std::endl;
        return e.code;
    }
    catch (const std::exception& e)
    {
        std::cerr << "corvelle-render: " << e.what() << std::endl;
        return 1;
    }
}
