// The factory presets: the table itself (each value on its knob's step, names
// and identifiers a host and a command line can use) and as the plug-in's
// programs (a program sets exactly its values, each differing parameter moved
// as one host-notified gesture, on the message thread whoever asks).
#include "support/Support.h"

#include "processor/Preregles.h"

#include <cmath>
#include <set>
#include <string>
#include <thread>

using namespace corvelle::test;

namespace
{
// What a host hears from the processor between two program changes.
struct Ecoute : juce::AudioProcessorListener
{
    int debuts = 0, fins = 0, valeurs = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++valeurs; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++debuts; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++fins; }
};

std::vector<float> valeursDuPreregle (const corvelle::Preregle& p)
{
    return {p.valeurs.begin(), p.valeurs.end()};
}

int differences (const std::vector<float>& a, const std::vector<float>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}
} // namespace

TEST (Preregles, ValeursSurLesCransEtNomsUtilisables)
{
    const auto liste = corvelle::preregles();
    EXPECT_GE (liste.size(), 8u);
    EXPECT_LE (liste.size(), 12u);
    std::set<std::string> ids, noms;
    for (const auto& p : liste)
    {
        SCOPED_TRACE (p.id);
        const std::string id (p.id), nom (p.nom);
        EXPECT_TRUE (ids.insert (id).second);
        EXPECT_TRUE (noms.insert (juce::String::fromUTF8 (p.nom).toLowerCase().toStdString()).second);
        ASSERT_FALSE (id.empty());
        for (const char c : id)
            EXPECT_TRUE ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') << id;
        // A name goes between quotes in the LV2 manifest as it is.
        EXPECT_FALSE (nom.empty());
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (p.nom, (int)nom.size()));
        EXPECT_EQ (nom.find_first_of ("\"\\\n"), std::string::npos);
        // An identifier never names another preset.
        EXPECT_EQ (corvelle::trouverPreregle (p.nom), &p);
        EXPECT_EQ (corvelle::trouverPreregle (juce::String (p.id).toUpperCase().toStdString()), &p);

        for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
        {
            const auto& f = corvelle::FAITS[i];
            const float v = p.valeurs[i];
            EXPECT_GE (v, f.min) << f.id;
            EXPECT_LE (v, f.max) << f.id;
            const double pas = (v - f.min) / f.pas;
            EXPECT_NEAR (pas, std::round (pas), 1.0e-4) << f.id << " " << v;
        }
    }
    EXPECT_EQ (corvelle::trouverPreregle ("inconnu"), nullptr);
    EXPECT_EQ (corvelle::trouverPreregle (""), nullptr);
    // The first program is what a fresh instance holds.
    auto p = processeurPret();
    EXPECT_EQ (valeursDe (*p), valeursDuPreregle (liste[0]));
}

TEST (Preregles, ChaqueProgrammeDonneSesValeurs)
{
    auto p = processeurPret();
    const auto liste = corvelle::preregles();
    ASSERT_EQ (p->getNumPrograms(), (int)liste.size());
    EXPECT_EQ (p->getCurrentProgram(), 0);
    Ecoute ecoute;
    p->addListener (&ecoute);
    // Forwards, then backwards: each change from a different setting.
    std::vector<int> ordre;
    for (int k = 1; k < (int)liste.size(); ++k)
        ordre.push_back (k);
    for (int k = (int)liste.size() - 2; k >= 0; --k)
        ordre.push_back (k);
    for (const int k : ordre)
    {
        const auto& attendu = liste[(size_t)k];
        SCOPED_TRACE (attendu.id);
        const auto avant = valeursDe (*p);
        ecoute = {};
        p->setCurrentProgram (k);
        EXPECT_EQ (p->getCurrentProgram(), k);
        EXPECT_EQ (p->getProgramName (k), juce::String::fromUTF8 (attendu.nom));
        EXPECT_EQ (valeursDe (*p), valeursDuPreregle (attendu));
        // The engine runs with the preset's settings.
        const auto r = corvelle::versReglages (p->valeurs);
        for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
            EXPECT_EQ (r.*corvelle::FAITS[i].champ, corvelle::valeurMoteur (corvelle::FAITS[i], attendu.valeurs[i]))
                << corvelle::FAITS[i].id;
        const int n = differences (avant, valeursDuPreregle (attendu));
        EXPECT_GT (n, 0);
        EXPECT_EQ (ecoute.debuts, n);
        EXPECT_EQ (ecoute.fins, n);
        EXPECT_EQ (ecoute.valeurs, n);
    }
    p->removeListener (&ecoute);

    // Outside the list: nothing moves, the program stays.
    const auto avant = valeursDe (*p);
    for (const int k : {-1, (int)liste.size(), 1000})
    {
        p->setCurrentProgram (k);
        EXPECT_EQ (p->getCurrentProgram(), 0) << k;
        EXPECT_EQ (valeursDe (*p), avant) << k;
        EXPECT_TRUE (p->getProgramName (k).isEmpty()) << k;
    }
}

// A host thread asking for a program: the choice is seen at once, the values
// arrive whole on the message thread.
TEST (Preregles, ProgrammeDemandeDUnAutreFil)
{
    auto p = processeurPret();
    const auto& cible = corvelle::preregles()[2];
    const auto avant = valeursDe (*p);
    std::thread hote ([&p] { p->setCurrentProgram (2); });
    hote.join();
    EXPECT_EQ (p->getCurrentProgram(), 2);
    EXPECT_EQ (valeursDe (*p), avant);
    EXPECT_TRUE (attendre ([&] { return valeursDe (*p) == valeursDuPreregle (cible); }, 2000));

    // Two requests before the message thread runs: the last one is applied.
    std::thread deux (
        [&p]
        {
            p->setCurrentProgram (3);
            p->setCurrentProgram (4);
        });
    deux.join();
    pomperMessages (50);
    EXPECT_EQ (p->getCurrentProgram(), 4);
    EXPECT_EQ (valeursDe (*p), valeursDuPreregle (corvelle::preregles()[4]));
}

// The current program goes with the saved state (a host shows it again when
// the project opens) and never moves a value the state holds.
TEST (Preregles, ProgrammeCourantDansLEtat)
{
    auto p = processeurPret();
    p->setCurrentProgram (5);
    regler (*p, "mix", 37.0f); // a knob moved after the program was chosen
    juce::MemoryBlock etat;
    p->getStateInformation (etat);
    const auto valeurs = valeursDe (*p);

    auto q = processeurPret();
    q->setStateInformation (etat.getData(), (int)etat.getSize());
    EXPECT_EQ (q->getCurrentProgram(), 5);
    EXPECT_EQ (valeursDe (*q), valeurs);

    // What the root's attribute may hold: a program past the list, a number
    // that is not a whole one, text, nothing at all (a state from before programs).
    const auto xml = juce::AudioProcessor::getXmlFromBinary (etat.getData(), (int)etat.getSize());
    ASSERT_NE (xml, nullptr);
    for (const char* valeur : {"11", "-1", "2.5", "deux", "99999999999", ""})
    {
        SCOPED_TRACE (valeur);
        auto modifie = *xml;
        if (*valeur == 0)
            modifie.removeAttribute ("programme");
        else
            modifie.setAttribute ("programme", valeur);
        juce::MemoryBlock bloc;
        juce::AudioProcessor::copyXmlToBinary (modifie, bloc);
        auto r = processeurPret();
        r->setCurrentProgram (3);
        r->setStateInformation (bloc.getData(), (int)bloc.getSize());
        EXPECT_EQ (r->getCurrentProgram(), 0);
        EXPECT_EQ (valeursDe (*r), valeurs);
    }
}
