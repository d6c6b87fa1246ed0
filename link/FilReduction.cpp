#include "FilReduction.h"

#include "Messages.h"

void CorvelleProcessor::FilReduction::run()
{
    while (! threadShouldExit())
    {
        wait (PERIODE_MS);
        if (threadShouldExit())
            return;

        // Taken on every pass, sent or not, so a report covers only its own 300 ms.
        const float crete = processeur->creteEntree.exchange (0.0f);
        const double maintenant = juce::Time::getMillisecondCounterHiRes();
        if (! processeur->membre.relie || maintenant - processeur->dernierSignalMs.load() >= SILENCE_MS)
            continue;
        processeur->membre.envoyer (
            tormise::reseau::messageMesures (processeur->moteur.reductionDb.load(), tormise::reseau::niveauEntreeDb (crete)));
    }
}
