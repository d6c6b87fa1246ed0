// A/B: switching shows the other slot, moving each differing parameter as one
// host-notified gesture; copying makes the other slot the current settings;
// both slots go with the saved state, in a form a version without A/B keeps
// (and opens with the current slot's values), and a state from a version
// without A/B opens here unchanged.
#include "support/Support.h"

#include "processor/ComparaisonAB.h"

#include <functional>

using namespace corvelle::test;
using Case = corvelle::ComparaisonAB::Case;

namespace
{
struct Gestes : juce::AudioProcessorListener
{
    int debuts = 0, fins = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++debuts; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++fins; }
};

juce::MemoryBlock etatDe (CorvelleProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

const std::vector<float> DEFAUTS{-10.0f, 1, 4, 4, 0.0f, 100.0f, 0};
const std::vector<float> REGLAGE_A{-20.0f, 1, 4, 4, 0.0f, 50.0f, 0};
const std::vector<float> REGLAGE_B{-20.0f, 2, 0, 4, 0.0f, 50.0f, 0};

// A: threshold -20 dB, mix 50 %; B (started from A): ratio 2:1, attack 0.1 ms.
// Ends with B shown.
void deuxCasesDifferentes (CorvelleProcessor& p)
{
    regler (p, "threshold", -20.0f);
    regler (p, "mix", 50.0f);
    p.ab.basculer();
    regler (p, "ratio", 2.0f);
    regler (p, "attack", 0.0f);
}

juce::File dossierEtats()
{
    return juce::File (CORVELLE_SOURCE_DIR).getChildFile ("tests/processor/etats");
}
} // namespace

TEST (ComparaisonAB, BasculerEtCopier)
{
    auto p = processeurPret();
    Gestes gestes;
    p->addListener (&gestes);
    struct Etape
    {
        const char* nom;
        std::function<void (CorvelleProcessor&)> action;
        std::vector<float> valeurs;
        Case courante;
        int gestes; // begin/end pairs the host sees
    };
    const Etape etapes[] = {
        {"réglé sur A",
         [] (auto& q)
         {
             regler (q, "threshold", -20.0f);
             regler (q, "mix", 50.0f);
         },
         REGLAGE_A, Case::a, 0}, // set as a host does, without a gesture
        {"vers B la première fois : B part de A", [] (auto& q) { q.ab.basculer(); }, REGLAGE_A, Case::b, 0},
        {"réglé sur B",
         [] (auto& q)
         {
             regler (q, "ratio", 2.0f);
             regler (q, "attack", 0.0f);
         },
         REGLAGE_B, Case::b, 0},
        {"vers A", [] (auto& q) { q.ab.basculer(); }, REGLAGE_A, Case::a, 2},
        {"A choisi quand A est montré", [] (auto& q) { q.ab.choisir (Case::a); }, REGLAGE_A, Case::a, 0},
        {"B choisi", [] (auto& q) { q.ab.choisir (Case::b); }, REGLAGE_B, Case::b, 2},
        {"copier B vers A", [] (auto& q) { q.ab.copierVersAutre(); }, REGLAGE_B, Case::b, 0},
        {"vers A, pareil à B", [] (auto& q) { q.ab.basculer(); }, REGLAGE_B, Case::a, 0},
    };
    for (const auto& e : etapes)
    {
        SCOPED_TRACE (e.nom);
        gestes = {};
        e.action (*p);
        EXPECT_EQ (valeursDe (*p), e.valeurs);
        EXPECT_EQ (p->ab.courante(), e.courante);
        EXPECT_EQ (gestes.debuts, e.gestes);
        EXPECT_EQ (gestes.fins, e.gestes);
    }
    p->removeListener (&gestes);
}

// Both slots and the current one go with the project.
TEST (ComparaisonAB, SauveEtRestaure)
{
    struct Cas
    {
        const char* nom;
        bool surB;
    };
    for (const auto& c : {Cas{"A montré", false}, Cas{"B montré", true}})
    {
        SCOPED_TRACE (c.nom);
        auto p = processeurPret();
        deuxCasesDifferentes (*p);
        if (! c.surB)
            p->ab.basculer();
        const auto etat = etatDe (*p);

        auto q = processeurPret();
        q->setStateInformation (etat.getData(), (int)etat.getSize());
        EXPECT_EQ (q->ab.courante(), c.surB ? Case::b : Case::a);
        EXPECT_EQ (valeursDe (*q), c.surB ? REGLAGE_B : REGLAGE_A);
        q->ab.basculer();
        EXPECT_EQ (valeursDe (*q), c.surB ? REGLAGE_A : REGLAGE_B);
        // Saved again after a restore: the same block.
        q->ab.basculer();
        EXPECT_EQ (etatDe (*q), etat);
    }
}

// A state from a version without A/B: A shown, no other slot, the values as
// saved, and saved again byte for byte as that version wrote it.
TEST (ComparaisonAB, EtatDUneVersionSansAB)
{
    for (const char* nom : {"1.0.0-defauts.bin", "1.0.0-bus-batterie.bin", "1.0.0-extremes.bin"})
    {
        SCOPED_TRACE (nom);
        juce::MemoryBlock bloc;
        ASSERT_TRUE (dossierEtats().getChildFile (nom).loadFileAsData (bloc));
        auto p = processeurPret();
        p->ab.basculer(); // a slot in use before the project opens
        p->setStateInformation (bloc.getData(), (int)bloc.getSize());
        EXPECT_EQ (p->ab.courante(), Case::a);
        EXPECT_FALSE (p->ab.autre().has_value());
        EXPECT_EQ (etatDe (*p), bloc);
    }
}

// A state with A/B as a version without A/B reads it: its parameter tree (the
// same layout) takes the saved state whole; the parameters get the current
// slot's values, and the A/B children are kept and written back as they were.
TEST (ComparaisonAB, EtatAvecABDansUneVersionSansAB)
{
    auto p = processeurPret();
    deuxCasesDifferentes (*p);
    const auto etat = etatDe (*p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (etat.getData(), (int)etat.getSize());
    ASSERT_NE (xml, nullptr);

    struct SansAB : juce::AudioProcessor
    {
        juce::AudioProcessorValueTreeState parametres{*this, nullptr, "CORVELLE", CorvelleProcessor::reglages()};
        const juce::String getName() const override { return "sans A/B"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } ancien;
    ancien.parametres.replaceState (juce::ValueTree::fromXml (*xml));
    for (size_t i = 0; i < corvelle::IDS.size(); ++i)
        EXPECT_EQ (ancien.parametres.getRawParameterValue (corvelle::IDS[i])->load(), REGLAGE_B[i]) << corvelle::IDS[i];
    const auto reecrit = ancien.parametres.copyState().createXml();
    int enfantsAB = 0;
    for (const auto* enfant : reecrit->getChildIterator())
        if (enfant->getStringAttribute ("id").startsWith ("ab:"))
        {
            ++enfantsAB;
            const auto* original = xml->getChildByAttribute ("id", enfant->getStringAttribute ("id"));
            ASSERT_NE (original, nullptr);
            EXPECT_TRUE (enfant->isEquivalentTo (original, false));
        }
    EXPECT_EQ (enfantsAB, 8); // the current slot and the other's seven values
    // Back here: B shown, A waiting.
    juce::MemoryBlock retour;
    juce::AudioProcessor::copyXmlToBinary (*reecrit, retour);
    auto q = processeurPret();
    q->setStateInformation (retour.getData(), (int)retour.getSize());
    EXPECT_EQ (q->ab.courante(), Case::b);
    EXPECT_EQ (valeursDe (*q), REGLAGE_B);
    q->ab.basculer();
    EXPECT_EQ (valeursDe (*q), REGLAGE_A);
}

// What a hostile state may hold in the A/B children: an incomplete or
// non-finite other slot is dropped (A shown), values out of range clamped.
TEST (ComparaisonAB, EnfantsHostiles)
{
    auto p = processeurPret();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (etatDe (*p).getData(), (int)etatDe (*p).getSize());
    ASSERT_NE (xml, nullptr);
    auto avec = [&] (const std::vector<std::pair<juce::String, juce::String>>& enfants)
    {
        auto x = *xml;
        for (const auto& [id, valeur] : enfants)
        {
            auto* e = x.createNewChildElement ("PARAM");
            e->setAttribute ("id", id);
            e->setAttribute ("value", valeur);
        }
        juce::MemoryBlock m;
        juce::AudioProcessor::copyXmlToBinary (x, m);
        auto q = processeurPret();
        q->setStateInformation (m.getData(), (int)m.getSize());
        return std::make_pair (q->ab.courante(), q->ab.autre());
    };
    std::vector<std::pair<juce::String, juce::String>> complet{{"ab:courant", "1"}};
    for (const auto* id : corvelle::IDS)
        complet.push_back ({juce::String ("ab:") + id, "1000"});
    const auto [c1, autre1] = avec (complet);
    EXPECT_EQ (c1, Case::b);
    ASSERT_TRUE (autre1.has_value());
    EXPECT_EQ ((*autre1)[0], 6.0f); // threshold clamped to +6 dB
    EXPECT_EQ ((*autre1)[5], 100.0f);

    auto incomplet = complet;
    incomplet.pop_back();
    auto infini = complet;
    infini[3].second = "inf";
    for (const auto& enfants : {incomplet, infini, {{"ab:courant", "1"}}})
    {
        const auto [c, autre] = avec (enfants);
        EXPECT_EQ (c, Case::a);
        EXPECT_FALSE (autre.has_value());
        // The parameters are the state's own.
    }
}
