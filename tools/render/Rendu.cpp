#include "Rendu.h"

#include "Erreur.h"

namespace corvelle::rendu
{
void preparerHote (CorvelleProcessor& processeur, int canaux, double frequence, int bloc)
{
    const auto ensemble = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout disposition;
    disposition.inputBuses.add (ensemble);
    disposition.outputBuses.add (ensemble);
    if (! processeur.setBusesLayout (disposition))
        throw outils::Erreur (("the processor refused a " + ensemble.getDescription() + " layout").toStdString());

    processeur.setNonRealtime (true);
    processeur.setRateAndBufferSizeDetails (frequence, bloc);
    processeur.prepareToPlay (frequence, bloc);
}

void rendre (CorvelleProcessor& processeur, juce::AudioBuffer<float>& audio, int bloc, const ApresBloc& apresBloc)
{
    const int total = audio.getNumSamples();
    const int canaux = audio.getNumChannels();
    juce::MidiBuffer midi;
    float* pointeurs[2]{};

    for (int debut = 0; debut < total; debut += bloc)
    {
        const int longueur = std::min (bloc, total - debut);
        for (int c = 0; c < canaux; ++c)
            pointeurs[c] = audio.getWritePointer (c, debut);
        // A view on the file's samples: the processor works on them in place.
        juce::AudioBuffer<float> vue (pointeurs, canaux, longueur);
        processeur.processBlock (vue, midi);
        if (apresBloc)
            apresBloc (debut, longueur);
    }
    processeur.releaseResources();
}
} // namespace corvelle::rendu
