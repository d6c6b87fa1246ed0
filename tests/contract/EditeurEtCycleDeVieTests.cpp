// The editor and the processor's life as hosts drive them: two windows at once,
// a window opened and closed while another thread runs the audio, a processor
// destroyed while Auto computes.

#include "support/Support.h"

#include "editor/PluginEditor.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace corvelle::test;

namespace
{
juce::Image rendu (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST (CycleDeVie, DeuxFenetresOuvertesEnMemeTemps)
{
    auto a = processeurPret();
    auto b = processeurPret();
    std::unique_ptr<juce::AudioProcessorEditor> ea (a->createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> eb (b->createEditor());
    pomperMessages (150);
    EXPECT_EQ (ea->getWidth(), 980);
    EXPECT_EQ (eb->getHeight(), 503);
    // The same state shows the same picture in both windows.
    const auto ia = rendu (*ea), ib = rendu (*eb);
    juce::Image::BitmapData da (ia, juce::Image::BitmapData::readOnly), db (ib, juce::Image::BitmapData::readOnly);
    int differents = 0;
    for (int y = 0; y < ia.getHeight(); y += 3)
        for (int x = 0; x < ia.getWidth(); x += 3)
            differents += da.getPixelColour (x, y) != db.getPixelColour (x, y);
    EXPECT_EQ (differents, 0);
    eb.reset();
    pomperMessages (50);
    EXPECT_TRUE (ea->isShowing() || ! ea->isOnDesktop()); // the other window lives on
    EXPECT_FALSE (rendu (*ea).isNull());
}

TEST (CycleDeVie, FenetreOuverteEtFermeePendantLAudio)
{
    auto p = processeurPret();
    std::atomic<bool> fin{false};
    std::atomic<int> blocs{0};
    std::atomic<bool> sale{false};
    std::thread audio (
        [&]
        {
            juce::MidiBuffer midi;
            int k = 0;
            while (! fin.load())
            {
                auto b = bruit (2, 256, 0.8f, k++);
                p->processBlock (b, midi);
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (b.getSample (0, i)))
                        sale = true;
                ++blocs;
            }
        });
    for (int i = 0; i < 15; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> e (p->createEditor());
        pomperMessages (40);
        EXPECT_FALSE (rendu (*e).isNull());
        e.reset();
    }
    fin = true;
    audio.join();
    EXPECT_GT (blocs.load(), 15);
    EXPECT_FALSE (sale.load());
}

TEST (CycleDeVie, ProcesseurDetruitPendantLeCalculAuto)
{
    auto p = processeurPret (2, 48000.0, 512);
    p->autoReglage.lancer();
    juce::MidiBuffer midi;
    for (int k = 0; k < 6 * 48000 / 512 + 2; ++k)
    {
        auto b = bruit (2, 512, 0.6f, k);
        p->processBlock (b, midi);
    }
    // The controller's timer sees the capture full and starts the worker.
    ASSERT_TRUE (attendre ([&] { return p->autoReglage.etat() == tormise::autoreglage::Auto::calcul; }, 2000));
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    p.reset(); // joins the worker, stops the link and the reporter
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 5000.0);
}
