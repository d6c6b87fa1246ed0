/*
 * Checks what a host sees of the processor: parameter texts and defaults, bus layouts, programs,
 * processed audio, input metering and the saved state. Each test builds its own instances with
 * processeurPret, moves knobs with regler and reads them back through valeurs or valeursDe, so no
 * test depends on another. Positions in those value lists matter: threshold, ratio, attack,
 * release, makeUp, mix, scHpf, from 0 to 6. The audio test runs a Moteur beside the processor and
 * expects equal samples. The state tests either take a block from the processor or build one
 * around hand-written XML, then restore it and compare values or bytes.
 */
#include "support/Support.h"

#include "Moteur.h"
#include "processor/Preregles.h"

#include <cstring>

using namespace corvelle::test;

namespace
{
// Goes through the normalised value because getText expects 0 to 1, while the test tables hold
// real units or choice indexes.
juce::String texte (CorvelleProcessor& p, const char* id, float reel)
{
    auto* param = p.parametres.getParameter (id);
    return param->getText (param->convertTo0to1 (reel), 100);
}

// The buses are added in the processor's order, main input first and then the side-chain, so a
// layout differs between calls only in its main input and output.
juce::AudioProcessor::BusesLayout disposition (juce::AudioChannelSet entree, juce::AudioChannelSet sortie)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (entree);
    l.inputBuses.add (juce::AudioChannelSet::disabled()); // the side-chain, off
    l.outputBuses.add (sortie);
    return l;
}
} // namespace

TEST (Parametres, TextesEtValeursParDefaut)
{
    auto p = processeurPret();
    struct Cas
    {
        const char* id;
        float valeur;
        const char* attendu;
    };
    // For the choice parameters the value is an index, not a unit: ratio 2 is the third choice,
    // "10:1", and attack 1 is the second, "0.3 ms". Threshold and makeUp carry a sign except at
    // zero, which is why 0.0 and both neighbours, +0.1 and -0.1, are listed.
    const Cas cas[] = {
        {"threshold", 0.0f, "0.0"}, {"threshold", 0.1f, "+0.1"}, {"threshold", -0.1f, "-0.1"}, {"threshold", -10.0f, "-10.0"},
        {"makeUp", 20.0f, "+20.0"}, {"makeUp", 0.0f, "0.0"},     {"mix", 100.0f, "100"},       {"ratio", 2.0f, "10:1"},
        {"attack", 1.0f, "0.3 ms"}, {"release", 4.0f, "Auto"},   {"scHpf", 0.0f, "Off"},       {"scHpf", 2.0f, "90 Hz"},
    };
    for (const auto& c : cas)
        EXPECT_EQ (texte (*p, c.id, c.valeur), c.attendu) << c.id << " " << c.valeur;

    // The order is part of the check: entry i must be the processor's parameter i, and the
    // defaults further down are indexed the same way.
    const std::pair<const char*, const char*> noms[] = {{"threshold", "Threshold"}, {"ratio", "Ratio"},    {"attack", "Attack"},
                                                        {"release", "Release"},     {"makeUp", "Make-Up"}, {"mix", "Mix"},
                                                        {"scHpf", "SC HPF"}};
    const auto& liste = p->getParameters();
    ASSERT_EQ (liste.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        // The cast is needed because the base parameter class in the list has no getParameterID.
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (liste[i]);
        EXPECT_EQ (r->getParameterID(), noms[i].first);
        EXPECT_EQ (r->getName (100), noms[i].second);
    }
    EXPECT_EQ (p->parametres.getParameter ("threshold")->getLabel(), "dB");
    EXPECT_EQ (p->parametres.getParameter ("mix")->getLabel(), "%");

    // A fresh instance: -10 dB, 4:1, 10 ms, Auto, 0 dB, 100 %, Off.
    const float defauts[] = {-10, 1, 4, 4, 0, 100, 0};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (p->valeurs[i]->load(), defauts[i]) << corvelle::IDS[i];
    // The raw values are indexes, and this conversion turns them into engine units: ratio 1
    // becomes 4.0 and attack 4 becomes 10 ms. Release Auto and filter Off both reach the engine as
    // 0.
    const auto r = corvelle::versReglages (p->valeurs);
    EXPECT_EQ (r.ratio, 4.0f);
    EXPECT_EQ (r.attackMs, 10.0f);
    EXPECT_EQ (r.releaseS, 0.0f); // AUTO
    EXPECT_EQ (r.scHpfHz, 0.0f);  // Off
}

TEST (Parametres, ChoixDepuisLaValeurNormalisee)
{
    auto p = processeurPret();
    auto* ratio = p->parametres.getParameter ("ratio");
    // With three choices the normalised range has two steps, so 0.5 falls on index 1, "4:1".
    const std::pair<float, const char*> cas[] = {{0.0f, "2:1"}, {0.5f, "4:1"}, {1.0f, "10:1"}};
    for (auto [norme, attendu] : cas)
    {
        ratio->setValueNotifyingHost (norme);
        EXPECT_EQ (ratio->getCurrentValueAsText(), attendu);
    }
    // Raw values to the engine's steps, halves to even.
    std::atomic<float> v[7]{-12.0f, 0.0f, 0.0f, 2.0f, 3.0f, 40.0f, 3.0f};
    // Holds pointers to the atomics, not copies, so v has to outlive it. The slots follow the
    // parameter order: index 2 in the release slot gives 0.6 s and index 3 in the scHpf slot gives
    // 150 Hz.
    corvelle::ValeursBrutes ptr;
    for (size_t i = 0; i < 7; ++i)
        ptr[i] = &v[i];
    auto r = corvelle::versReglages (ptr);
    EXPECT_EQ (r.ratio, 2.0f);
    EXPECT_EQ (r.attackMs, 0.1f);
    EXPECT_EQ (r.releaseS, 0.6f);
    EXPECT_EQ (r.scHpfHz, 150.0f);
    // This is the case that tells the rounding rules apart: rounding halves away from zero would
    // give 3. The next one, 3.5 to 4, rules out plain truncation.
    EXPECT_EQ (corvelle::indexChoix (2.5f), 2);
    EXPECT_EQ (corvelle::indexChoix (3.5f), 4);
}

// With the side-chain off, input and output must match and be mono or stereo. Matching alone is
// not enough: 5.1 to 5.1 and disabled to disabled are both refused.
TEST (Processeur, DispositionsAccepteesEtRefusees)
{
    auto p = processeurPret();
    using S = juce::AudioChannelSet;
    EXPECT_TRUE (p->checkBusesLayoutSupported (disposition (S::mono(), S::mono())));
    EXPECT_TRUE (p->checkBusesLayoutSupported (disposition (S::stereo(), S::stereo())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (disposition (S::mono(), S::stereo())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (disposition (S::stereo(), S::mono())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (disposition (S::disabled(), S::stereo())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (disposition (S::create5point1(), S::create5point1())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (disposition (S::disabled(), S::disabled())));
}

TEST (Processeur, ProgrammesEtIdentite)
{
    auto p = processeurPret();
    // The factory presets (PreReglagesTests.cpp); past the last one, nothing.
    EXPECT_EQ (p->getNumPrograms(), (int)corvelle::preregles().size());
    // The count is the first index past the end, so the request is ignored and program 0 stays
    // current.
    p->setCurrentProgram (p->getNumPrograms());
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_EQ (p->getProgramName (p->getNumPrograms()), "");
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p->getLatencySamples(), 0);
    EXPECT_FALSE (p->acceptsMidi() || p->producesMidi() || p->isMidiEffect());
    EXPECT_EQ (p->getBus (true, 0)->getName(), "Entree");
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Sortie");
}

// The block the processor returns is the engine's, run directly with the same
// settings, and channels beyond the bus are cleared.
TEST (Processeur, BlocEgalAuMoteurEtCanauxEnTropEffaces)
{
    for (int canaux : {1, 2})
    {
        auto p = processeurPret (canaux);
        regler (*p, "threshold", -24.0f);
        regler (*p, "scHpf", 2.0f);
        regler (*p, "makeUp", 3.0f);
        // Prepared once, outside the block loop, because the engine's state carries over from
        // block to block. Both engines must receive the same blocks in the same order for the
        // samples to agree.
        corvelle::Moteur m;
        m.preparer (48000.0, 512, canaux);

        juce::MidiBuffer midi;
        for (int bloc = 0; bloc < 20; ++bloc)
        {
            // Three channels whatever the bus width, so there is at least one channel beyond the
            // bus to check: two when canaux is 1, one when it is 2.
            auto b = bruit (3, 512, 0.8f, bloc);
            // Copied before processBlock, which overwrites b in place.
            juce::AudioBuffer<float> attendu (b);
            p->processBlock (b, midi);
            float* ch[2] = {attendu.getWritePointer (0), canaux == 2 ? attendu.getWritePointer (1) : nullptr};
            m.traiter (ch, canaux, 512, corvelle::versReglages (p->valeurs));
            for (int c = 0; c < canaux; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (b.getSample (c, i), attendu.getSample (c, i)) << canaux << " canaux, bloc " << bloc;
            for (int c = canaux; c < 3; ++c)
                EXPECT_EQ (b.getMagnitude (c, 0, 512), 0.0f);
        }
        // Shows that compression really took place; without it, two engines passing the signal
        // through untouched would also compare equal.
        EXPECT_GT (p->moteur.reductionDb.load(), 0.0f);
    }
}

TEST (Processeur, CreteEntreeEtDernierSignal)
{
    auto p = processeurPret();
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    b.setSample (1, 10, -0.001f); // exactly 0.001: raises the peak, does not stamp
    p->processBlock (b, midi);
    EXPECT_EQ (p->creteEntree.load(), 0.001f);
    EXPECT_EQ (p->dernierSignalMs.load(), 0.0);

    b.clear();
    b.setSample (0, 3, 0.5f);
    // Read before the block so that the stamp cannot be earlier than it.
    const double avant = juce::Time::getMillisecondCounterHiRes();
    p->processBlock (b, midi);
    EXPECT_GE (p->dernierSignalMs.load(), avant);
    EXPECT_EQ (p->creteEntree.load(), 0.5f);

    b.clear();
    b.setSample (0, 3, 0.2f);
    p->processBlock (b, midi);
    EXPECT_EQ (p->creteEntree.load(), 0.5f); // never lowered on the audio thread
    // Reading and resetting in one atomic step leaves no gap in which a new peak could be lost.
    // After the reset, the quieter 0.2 block can register again.
    EXPECT_EQ (p->creteEntree.exchange (0.0f), 0.5f);
    b.clear();
    b.setSample (0, 3, 0.2f);
    p->processBlock (b, midi);
    EXPECT_EQ (p->creteEntree.load(), 0.2f);
}

namespace
{
juce::MemoryBlock etat (CorvelleProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

// Wraps text the way a saved state is laid out: a four-byte number, a four-byte length of the
// UTF-8 text, the text, then a zero byte. The total is therefore the text plus 9 bytes.
juce::MemoryBlock bloc (const juce::String& xml)
{
    juce::MemoryBlock m;
    juce::MemoryOutputStream out (m, false);
    out.writeInt (0x21324356);
    out.writeInt ((int)xml.getNumBytesAsUTF8());
    out << xml;
    out.writeByte (0);
    return m;
}
} // namespace

TEST (EtatSauve, AllerRetourIdentique)
{
    auto a = processeurPret();
    const auto frais = etat (*a);
    // Skips the 8 header bytes; the 9 taken off the size are those 8 and the final zero.
    const auto texte = juce::String::fromUTF8 ((const char*)frais.getData() + 8, (int)frais.getSize() - 9);
    EXPECT_TRUE (texte.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <CORVELLE>")) << texte;
    EXPECT_FALSE (texte.containsChar ('\n'));
    // Children in the byte order of the IDs for a tree never restored.
    EXPECT_LT (texte.indexOf ("\"attack\""), texte.indexOf ("\"makeUp\""));
    EXPECT_LT (texte.indexOf ("\"scHpf\""), texte.indexOf ("\"threshold\""));

    regler (*a, "threshold", -18.5f);
    regler (*a, "release", 1.0f);
    regler (*a, "mix", 42.0f);
    const auto m = etat (*a);
    uint32_t longueur;
    // Copied out with memcpy because the bytes at offset 4 need not be aligned for a uint32_t.
    std::memcpy (&longueur, (const char*)m.getData() + 4, 4);
    EXPECT_EQ (longueur, m.getSize() - 9);
    EXPECT_EQ (((const char*)m.getData())[m.getSize() - 1], 0);

    auto b = processeurPret();
    b->setStateInformation (m.getData(), (int)m.getSize());
    EXPECT_EQ (valeursDe (*a), valeursDe (*b));
    // Comparing bytes is stricter than comparing values: saving a restored state must also
    // reproduce the same text and child order.
    EXPECT_EQ (etat (*b), m);
    auto c = processeurPret();
    c->setStateInformation (frais.getData(), (int)frais.getSize());
    EXPECT_EQ (etat (*c), frais);
}

TEST (EtatSauve, RacineEnMinusculesEtMixManquant)
{
    auto p = processeurPret();
    // Moved off its default so that the result is telling: the state has no mix, and the expected
    // 100 is the default, not the 10 held before the restore.
    regler (*p, "mix", 10.0f);
    const auto m = bloc ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <corvelle><PARAM id=\"threshold\" value=\"-3.5\"/>"
                         "<PARAM id=\"ratio\" value=\"2\"/><PARAM id=\"attack\" value=\"0\"/><PARAM id=\"release\" value=\"1\"/>"
                         "<PARAM id=\"makeUp\" value=\"4\"/><PARAM id=\"scHpf\" value=\"3\"/></corvelle>");
    p->setStateInformation (m.getData(), (int)m.getSize());
    EXPECT_EQ (valeursDe (*p), (std::vector<float>{-3.5f, 2, 0, 1, 4, 100, 3}));
}

// A refused block must leave the current values as they were, not reset them to defaults, hence
// the threshold of -7 and ratio index 2 set first.
TEST (EtatSauve, BlocsMalformesIgnores)
{
    auto p = processeurPret();
    regler (*p, "threshold", -7.0f);
    regler (*p, "ratio", 2.0f);
    const auto avant = valeursDe (*p);
    const auto bon = etat (*p);

    std::vector<juce::MemoryBlock> mauvais;
    mauvais.push_back (juce::MemoryBlock (bon.getData(), 8)); // 8 bytes
    auto zero = bon;
    std::memset ((char*)zero.getData() + 4, 0, 4); // zero length
    mauvais.push_back (zero);
    auto negatif = bon;
    std::memset ((char*)negatif.getData() + 4, 0xFF, 4); // negative length
    mauvais.push_back (negatif);
    auto magie = bon;
    ((char*)magie.getData())[0] = 'X';
    mauvais.push_back (magie);
    mauvais.push_back (bloc ("ceci n'est pas du XML"));
    mauvais.push_back (bloc ("<?xml version=\"1.0\"?> <AUTRE><PARAM id=\"threshold\" value=\"0\"/></AUTRE>"));
    mauvais.push_back (juce::MemoryBlock());
    // Cut inside a multi-byte character: not UTF-8, so not read at all.
    auto coupe = bloc ("<?xml version=\"1.0\"?> <CORVELLE><PARAM id=\"threshold\" value=\"0\"/></CORVELLE>");
    // Drops the final zero so that the two bytes added next, the start of a three-byte character,
    // directly follow the text. The length is then raised, since the old one would end before them
    // and they would go unread.
    coupe.setSize (coupe.getSize() - 1);
    coupe.append ("\xe2\x82", 2);
    std::memcpy (coupe.begin() + 4, "\xff\xff\xff\x7f", 4); // length larger than the data
    mauvais.push_back (coupe);
    // A processing instruction followed by text inside the root: JUCE's reader
    // would never return.
    mauvais.push_back (bloc ("<?xml version=\"1.0\"?> <CORVELLE><?p?>t<PARAM id=\"threshold\" value=\"0\"/></CORVELLE>"));
    mauvais.push_back (bloc ("<CORVELLE><PARAM id=\"threshold\" value=\"0\"/><?xml version=\"1.0\"?> </CORVELLE>"));

    auto autre = processeurPret();
    regler (*autre, "threshold", 3.0f);
    for (size_t i = 0; i < mauvais.size(); ++i)
    {
        p->setStateInformation (mauvais[i].getData(), (int)mauvais[i].getSize());
        EXPECT_EQ (valeursDe (*p), avant) << "cas " << i;
    }
    // A stored length larger than the data: only the bytes present are parsed.
    auto long_ = etat (*autre);
    // Far more than the block holds, yet the state is accepted and the threshold moves from -7 to
    // 3.
    const uint32_t enorme = 1u << 30;
    std::memcpy ((char*)long_.getData() + 4, &enorme, 4);
    p->setStateInformation (long_.getData(), (int)long_.getSize());
    EXPECT_EQ (p->valeurs[0]->load(), 3.0f);
}

// NaN and infinity have no place in a range, so they give the default, not the earlier -20 and 5.
// 1e30 is finite and is clamped instead, to mix's maximum of 100.
TEST (EtatSauve, ValeurNonFiniePrendLeDefaut)
{
    auto p = processeurPret();
    regler (*p, "threshold", -20.0f);
    regler (*p, "makeUp", 5.0f);
    const auto m = bloc ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <CORVELLE><PARAM id=\"threshold\" value=\"nan\"/>"
                         "<PARAM id=\"makeUp\" value=\"inf\"/><PARAM id=\"mix\" value=\"1e30\"/></CORVELLE>");
    p->setStateInformation (m.getData(), (int)m.getSize());
    EXPECT_EQ (p->valeurs[0]->load(), -10.0f); // default
    EXPECT_EQ (p->valeurs[4]->load(), 0.0f);   // default
    EXPECT_EQ (p->valeurs[5]->load(), 100.0f); // clamped to the range
    for (auto* param : p->getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue()));
}
