#include "FilReduction.h"

#include "Messages.h"

void tormise::reseau::FilReduction::run()
{
    while (! threadShouldExit())
    {
        wait (PERIODE_MS);
        if (threadShouldExit())
            return;

        // Taken on every pass, sent or not, so a report covers only its own 300 ms.
        const float crete = sources.creteEntree.exchange (0.0f);
        const double maintenant = juce::Time::getMillisecondCounterHiRes();
        if (! membre.relie || maintenant - sources.dernierSignalMs.load() >= SILENCE_MS)
            continue;
        membre.envoyer (messageMesures (sources.reductionDb.load(), niveauEntreeDb (crete)));
    }
}
