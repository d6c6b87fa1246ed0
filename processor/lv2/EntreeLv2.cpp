// The LV2 entry points: the framework's LV2 wrapper, with the seven parameters
// also exposed as control input ports.
//
// Why: the framework declares the parameters as patch properties and reports a
// change made in the plug-in's window only as a patch:Set on its output port.
// Ardour 7 (through 8) stores such a value but never passes it to the control
// it shows, automates and saves, and never marks the session modified; its
// generic view starts such controls at 0. A control port is what it follows:
// the window writes the value through the UI's write function, between touch
// begin and end, exactly as a plug-in with a UI of its own does.
//
// How: the framework's source is compiled here with its two entry points
// renamed; ours wrap them. The plug-in instance adds the ports after the
// framework's own, takes a value the host puts in a port into the parameter,
// and drops the framework's patch:Set events from the output (the properties
// are no longer declared). The UI instance listens to the parameters and
// writes every change made on the plug-in's side (a knob, Auto, a "regler" from
// the analyser, a restored state) to the host from the host's UI thread.
#define lv2_descriptor lv2_descriptor_cadre
#define lv2ui_descriptor lv2ui_descriptor_cadre
#include <juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp>
#undef lv2_descriptor
#undef lv2ui_descriptor

#include "processor/DernierCree.h"
#include "processor/DescriptionLv2.h"
#include "processor/Faits.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace corvelle::lv2
{
namespace
{
    constexpr size_t N = FAITS.size();
    // How long the plug-in waits for the host to take a value the window wrote
    // (Ardour and jalv take it with their next block): one second of audio.
    constexpr double ATTENTE_S = 1.0;

    const LV2_Descriptor& dspCadre()
    {
        return *lv2_descriptor_cadre (0);
    }

    const LV2UI_Descriptor& uiCadre()
    {
        return *lv2ui_descriptor_cadre (0);
    }

    // Our first port: the one after the framework's last (its "enabled" port).
    uint32_t premierPort (const juce::AudioProcessor& p)
    {
        const juce::lv2_client::PortIndices indices (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
        return (uint32_t)indices.getPortIndexFor (juce::lv2_client::PortKind::enabledInput) + 1;
    }

    uint32_t portSortie (const juce::AudioProcessor& p)
    {
        const juce::lv2_client::PortIndices indices (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
        return (uint32_t)indices.getPortIndexFor (juce::lv2_client::PortKind::seqOutput);
    }

    // The parameter in its own units (a choice: its index), as a port holds it.
    float valeurReelle (const juce::RangedAudioParameter& p)
    {
        return p.convertFrom0to1 (p.getValue());
    }

    // True when a port value, put in the parameter, would leave it where it is.
    bool enAccord (const juce::RangedAudioParameter& p, float valeur)
    {
        const auto& plage = p.getNormalisableRange();
        const float v = plage.snapToLegalValue (juce::jlimit (plage.start, plage.end, valeur));
        return std::abs (p.convertTo0to1 (v) - p.getValue()) <= 1.0e-6f;
    }

    struct Instance
    {
        LV2_Handle cadre = nullptr;
        std::array<juce::RangedAudioParameter*, N> parametres{};
        uint32_t premier = 0, sortie = 0;
        double frequence = 48000.0;
        LV2_URID uridObjet = 0, uridBlank = 0, uridPatchSet = 0;

        // The host's buffers.
        std::array<const float*, N> ports{};
        // The audio input ports (the framework's first ones), and zeros of the
        // longest block for one the host leaves unconnected (the wrapper reads
        // every audio input it has).
        uint32_t entreesAudio = 0;
        std::vector<float> silence;
        LV2_Atom_Sequence* sequenceSortie = nullptr;

        // Audio thread only.
        std::array<float, N> vuHote{};           // each port's value at the last block
        std::array<uint32_t, N> envoisVus{};     // the count of window writes already seen
        std::array<double, N> attenteRestante{}; // samples left waiting for the host to take one; 0: none
        bool premierBloc = true;

        // Shared with the UI thread.
        std::array<std::atomic<float>, N> hote;      // the port's value the plug-in last took; NaN before the first block
        std::array<std::atomic<float>, N> envoye;    // the last value the window wrote
        std::array<std::atomic<uint32_t>, N> envois; // how many values the window wrote
        std::array<std::atomic<bool>, N> restaure{}; // a restored state moved the parameter since the last block
        std::atomic<juce::Thread::ThreadID> filHote{nullptr}; // the thread putting a host value in a parameter

        Instance()
        {
            for (size_t i = 0; i < N; ++i)
            {
                hote[i].store (std::nanf (""));
                envoye[i].store (std::nanf (""));
                envois[i].store (0);
            }
        }

        // A value from the host into parameter i (audio thread).
        void appliquer (size_t i, float valeur)
        {
            auto& p = *parametres[i];
            if (enAccord (p, valeur))
                return;
            const auto& plage = p.getNormalisableRange();
            filHote.store (juce::Thread::getCurrentThreadId());
            p.setValueNotifyingHost (p.convertTo0to1 (juce::jlimit (plage.start, plage.end, valeur)));
            filHote.store (nullptr);
        }

        void lireLesPorts (uint32_t n)
        {
            for (size_t i = 0; i < N; ++i)
            {
                // A parameter a restored state moved holds the value: its port, which
                // the host may not have restored with it, is taken as it is.
                const bool adopter = restaure[i].exchange (false);
                if (ports[i] == nullptr)
                    continue;
                const float v = *ports[i];
                if (! std::isfinite (v))
                    continue;

                const uint32_t e = envois[i].load (std::memory_order_acquire);
                if (e != envoisVus[i])
                {
                    envoisVus[i] = e;
                    attenteRestante[i] = std::max (1.0, ATTENTE_S * frequence);
                }
                if (attenteRestante[i] > 0.0)
                {
                    // The window wrote a value: until the host takes it, the port
                    // holds an older one, which must not move the parameter back.
                    vuHote[i] = v;
                    if (v == envoye[i].load())
                        attenteRestante[i] = 0.0;
                    else if ((attenteRestante[i] -= n) > 0.0)
                        continue;
                    else
                    {
                        // The host kept its own value (an automation lane playing): it leads.
                        attenteRestante[i] = 0.0;
                        appliquer (i, v);
                    }
                    hote[i].store (v);
                    continue;
                }
                if (! adopter && (premierBloc || v != vuHote[i]))
                    appliquer (i, v);
                vuHote[i] = v;
                hote[i].store (v);
            }
            premierBloc = false;
        }

        // The framework's patch:Set events name properties the bundle no longer
        // declares: they leave the output sequence (everything else stays, in order).
        void retirerPatchSet()
        {
            auto* seq = sequenceSortie;
            if (seq == nullptr || seq->atom.size < sizeof (LV2_Atom_Sequence_Body))
                return;
            auto* corps = &seq->body;
            auto* ecriture = reinterpret_cast<uint8_t*> (lv2_atom_sequence_begin (corps));
            for (auto* ev = lv2_atom_sequence_begin (corps); ! lv2_atom_sequence_is_end (corps, seq->atom.size, ev);)
            {
                auto* suivant = lv2_atom_sequence_next (ev);
                const auto taille = (size_t)(reinterpret_cast<uint8_t*> (suivant) - reinterpret_cast<uint8_t*> (ev));
                const bool objet =
                    (ev->body.type == uridObjet || ev->body.type == uridBlank) && ev->body.size >= sizeof (LV2_Atom_Object_Body);
                const bool patchSet = objet && reinterpret_cast<const LV2_Atom_Object*> (&ev->body)->body.otype == uridPatchSet;
                if (! patchSet)
                {
                    if (reinterpret_cast<uint8_t*> (ev) != ecriture)
                        std::memmove (ecriture, ev, taille);
                    ecriture += taille;
                }
                ev = suivant;
            }
            seq->atom.size = (uint32_t)(ecriture - reinterpret_cast<uint8_t*> (corps));
        }
    };

    //==========================================================================
    LV2_Handle instancier (const LV2_Descriptor*, double frequence, const char* bundle, const LV2_Feature* const* features)
    {
        const auto* carte = juce::lv2_client::findMatchingFeatureData<const LV2_URID_Map*> (features, LV2_URID__map);
        if (carte == nullptr)
            return nullptr;

        auto& dernier = dernierProcesseurCree();
        dernier = nullptr;
        const auto cadre = dspCadre().instantiate (&dspCadre(), frequence, bundle, features);
        auto* processeur = dernier;
        dernier = nullptr;
        if (cadre == nullptr)
            return nullptr;

        auto in = std::make_unique<Instance>();
        in->cadre = cadre;
        in->frequence = frequence > 0.0 ? frequence : 48000.0;
        bool complet = processeur != nullptr;
        if (complet)
        {
            in->premier = premierPort (*processeur);
            in->sortie = portSortie (*processeur);
            for (size_t i = 0; i < N; ++i)
            {
                for (auto* p : processeur->getParameters())
                    if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p);
                        r != nullptr && r->getParameterID() == FAITS[i].id)
                        in->parametres[i] = r;
                complet = complet && in->parametres[i] != nullptr;
            }
        }
        if (! complet)
        {
            dspCadre().cleanup (cadre);
            return nullptr;
        }
        // The framework has already refused a host without a maximum block length.
        in->entreesAudio = (uint32_t)processeur->getTotalNumInputChannels();
        const auto* options =
            juce::lv2_client::findMatchingFeatureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);
        const auto bloc = juce::lv2_shared::NumericAtomParser{*carte}.parseNumericOption<int64_t> (
            juce::lv2_client::findMatchingOption (options, carte->map (carte->handle, LV2_BUF_SIZE__maxBlockLength)));
        in->silence.assign ((size_t)juce::jlimit<int64_t> (1, 1 << 20, bloc.hasValue() ? *bloc : 8192), 0.0f);
        in->uridObjet = carte->map (carte->handle, LV2_ATOM__Object);
        in->uridBlank = carte->map (carte->handle, LV2_ATOM__Blank);
        in->uridPatchSet = carte->map (carte->handle, LV2_PATCH__Set);
        return in.release();
    }

    void connecter (LV2_Handle h, uint32_t port, void* donnees)
    {
        auto& in = *static_cast<Instance*> (h);
        if (port >= in.premier && port < in.premier + N)
        {
            in.ports[port - in.premier] = static_cast<const float*> (donnees);
            return;
        }
        if (port == in.sortie)
            in.sequenceSortie = static_cast<LV2_Atom_Sequence*> (donnees);
        if (port < in.entreesAudio && donnees == nullptr)
            donnees = in.silence.data(); // an unrouted side-chain: silence, not a null buffer
        dspCadre().connect_port (in.cadre, port, donnees);
    }

    void lancer (LV2_Handle h, uint32_t n)
    {
        auto& in = *static_cast<Instance*> (h);
        in.lireLesPorts (n);
        dspCadre().run (in.cadre, n);
        in.retirerPatchSet();
    }

    // The state: the framework's; after a restore the plug-in's values lead.
    LV2_State_Status sauver (LV2_Handle h, LV2_State_Store_Function f, LV2_State_Handle s, uint32_t drapeaux,
                             const LV2_Feature* const* features)
    {
        const auto* etat = static_cast<const LV2_State_Interface*> (dspCadre().extension_data (LV2_STATE__interface));
        return etat->save (static_cast<Instance*> (h)->cadre, f, s, drapeaux, features);
    }

    LV2_State_Status restaurer (LV2_Handle h, LV2_State_Retrieve_Function f, LV2_State_Handle s, uint32_t drapeaux,
                                const LV2_Feature* const* features)
    {
        auto& in = *static_cast<Instance*> (h);
        const auto* etat = static_cast<const LV2_State_Interface*> (dspCadre().extension_data (LV2_STATE__interface));
        std::array<float, N> avant{};
        for (size_t i = 0; i < N; ++i)
            avant[i] = in.parametres[i]->getValue();
        const auto r = etat->restore (in.cadre, f, s, drapeaux, features);
        // Only the parameters the state moved: a state without the plug-in's own
        // block (jalv restores the bundle's port defaults at start) or a program
        // (the bundle's one preset changes nothing) leaves the ports leading.
        for (size_t i = 0; i < N; ++i)
            if (in.parametres[i]->getValue() != avant[i])
                in.restaure[i].store (true);
        return r;
    }

    // The build's description writer: the framework's files, then ours over them.
    struct Rappel
    {
        int (*doRecall) (const char*);
    };

    int rappeler (const char* chemin)
    {
        const auto* cadre = static_cast<const Rappel*> (dspCadre().extension_data (JUCE_TURTLE_RECALL_URI));
        if (cadre == nullptr || cadre->doRecall == nullptr)
            return 1;
        if (const int r = cadre->doRecall (chemin); r != 0)
            return r;

        const juce::ScopedJuceInitialiser_GUI juce;
        const auto processeur = juce::lv2_client::LV2PluginInstance::createProcessorInstance();
        const juce::String texte = juce::CharPointer_UTF8 (chemin);
        const auto binaire = juce::File::isAbsolutePath (texte) ? juce::File (texte)
                                                                : juce::File::getCurrentWorkingDirectory().getChildFile (texte);
        const auto dsp = binaire.getSiblingFile ("dsp.ttl");
        const auto ui = binaire.getSiblingFile ("ui.ttl");
        const auto nouveauDsp = decrireDsp (dsp.loadFileAsString(), premierPort (*processeur));
        const auto nouveauUi = decrireUi (ui.loadFileAsString());
        const auto manifeste = binaire.getSiblingFile ("manifest.ttl");
        const auto nouveauManifeste = decrireManifeste (manifeste.loadFileAsString());
        if (nouveauDsp.isEmpty() || nouveauUi.isEmpty() || nouveauManifeste.isEmpty())
        {
            std::cerr << "the framework's dsp.ttl, ui.ttl or manifest.ttl is not the expected text: the parameters cannot become "
                         "ports\n";
            return 1;
        }
        return dsp.replaceWithText (nouveauDsp, false, false, "\n") && ui.replaceWithText (nouveauUi, false, false, "\n") &&
                       manifeste.replaceWithText (nouveauManifeste, false, false, "\n")
                   ? 0
                   : 1;
    }

    const void* donneesExtension (const char* uri)
    {
        static const Rappel rappel{rappeler};
        static const LV2_State_Interface etat{sauver, restaurer};
        if (std::strcmp (uri, JUCE_TURTLE_RECALL_URI) == 0)
            return &rappel;
        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return &etat;
        return nullptr;
    }

    //==========================================================================
    // The UI: the framework's editor window; every change made on the plug-in's
    // side is written to the host from the host's UI thread (its idle call).
    struct Ui : private juce::AudioProcessorParameter::Listener
    {
        static constexpr uint32_t DEBUT = 1, VALEUR = 2, FIN = 4;

        LV2UI_Handle cadre = nullptr;
        Instance* instance = nullptr;
        LV2UI_Write_Function ecrire = nullptr;
        LV2UI_Controller controleur = nullptr;
        const LV2UI_Touch* toucher = nullptr;
        std::array<std::atomic<uint32_t>, N> evenements{};
        bool verifierTout = true;

        void ecouter()
        {
            for (auto* p : instance->parametres)
                p->addListener (this);
        }

        ~Ui() override
        {
            for (auto* p : instance->parametres)
                p->removeListener (this);
        }

        size_t position (int indexParametre) const
        {
            for (size_t i = 0; i < N; ++i)
                if (instance->parametres[i]->getParameterIndex() == indexParametre)
                    return i;
            return N;
        }

        // Any thread: a note for the next idle call.
        void parameterValueChanged (int index, float) override
        {
            // A value the host put in a port comes back from the host's own thread: not a change to report.
            if (instance->filHote.load() == juce::Thread::getCurrentThreadId())
                return;
            if (const auto i = position (index); i < N)
                evenements[i].fetch_or (VALEUR);
        }

        void parameterGestureChanged (int index, bool debut) override
        {
            if (const auto i = position (index); i < N)
                evenements[i].fetch_or (debut ? DEBUT : FIN);
        }

        void envoyer (size_t i)
        {
            const auto& p = *instance->parametres[i];
            const float hote = instance->hote[i].load();
            if (std::isfinite (hote) && enAccord (p, hote))
                return;
            const float v = valeurReelle (p);
            instance->envoye[i].store (v);
            instance->envois[i].fetch_add (1, std::memory_order_release);
            ecrire (controleur, instance->premier + (uint32_t)i, sizeof (float), 0, &v);
        }

        void toucherPort (size_t i, bool debut)
        {
            if (toucher != nullptr && toucher->touch != nullptr)
                toucher->touch (toucher->handle, instance->premier + (uint32_t)i, debut);
        }

        // The host's UI thread.
        void vider()
        {
            // Once the plug-in has read the ports: every value the host lacks
            // (a state restored before the window opened, a "regler" meanwhile).
            if (verifierTout && std::isfinite (instance->hote[0].load()))
            {
                verifierTout = false;
                for (size_t i = 0; i < N; ++i)
                    evenements[i].fetch_or (VALEUR);
            }
            for (size_t i = 0; i < N; ++i)
            {
                const auto e = evenements[i].exchange (0);
                if ((e & DEBUT) != 0)
                    toucherPort (i, true);
                if ((e & VALEUR) != 0)
                    envoyer (i);
                if ((e & FIN) != 0)
                    toucherPort (i, false);
            }
        }
    };

    LV2UI_Handle instancierUi (const LV2UI_Descriptor*, const char* uri, const char* bundle, LV2UI_Write_Function ecrire,
                               LV2UI_Controller controleur, LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        auto* instance = juce::lv2_client::findMatchingFeatureData<Instance*> (features, LV2_INSTANCE_ACCESS_URI);
        if (instance == nullptr || ecrire == nullptr)
            return nullptr;

        // The framework's UI reaches its own instance through the same feature.
        const LV2_Feature acces{LV2_INSTANCE_ACCESS_URI, instance->cadre};
        std::vector<const LV2_Feature*> siennes;
        for (auto* f = features; *f != nullptr; ++f)
            siennes.push_back (std::strcmp ((*f)->URI, LV2_INSTANCE_ACCESS_URI) == 0 ? &acces : *f);
        siennes.push_back (nullptr);

        auto ui = std::make_unique<Ui>();
        ui->instance = instance;
        ui->ecrire = ecrire;
        ui->controleur = controleur;
        ui->toucher = juce::lv2_client::findMatchingFeatureData<const LV2UI_Touch*> (features, LV2_UI__touch);
        ui->cadre = uiCadre().instantiate (&uiCadre(), uri, bundle, ecrire, controleur, widget, siennes.data());
        if (ui->cadre == nullptr)
            return nullptr;
        ui->ecouter();
        return ui.release();
    }

    void nettoyerUi (LV2UI_Handle h)
    {
        auto* ui = static_cast<Ui*> (h);
        uiCadre().cleanup (ui->cadre);
        delete ui;
    }

    void evenementPort (LV2UI_Handle h, uint32_t port, uint32_t taille, uint32_t format, const void* donnees)
    {
        uiCadre().port_event (static_cast<Ui*> (h)->cadre, port, taille, format, donnees);
    }

    const void* donneesExtensionUi (const char* uri)
    {
        static const auto* repos = static_cast<const LV2UI_Idle_Interface*> (uiCadre().extension_data (LV2_UI__idleInterface));
        static const auto* taille = static_cast<const LV2UI_Resize*> (uiCadre().extension_data (LV2_UI__resize));
        static const auto* options =
            static_cast<const LV2_Options_Interface*> (uiCadre().extension_data (LV2_OPTIONS__interface));

        static const LV2UI_Idle_Interface reposUi{[] (LV2UI_Handle h)
                                                  {
                                                      auto* ui = static_cast<Ui*> (h);
                                                      const int r = repos->idle (ui->cadre);
                                                      ui->vider();
                                                      return r;
                                                  }};
        static const LV2UI_Resize tailleUi{nullptr, [] (LV2UI_Feature_Handle h, int l, int hauteur)
                                           { return taille->ui_resize (static_cast<Ui*> (h)->cadre, l, hauteur); }};
        static const LV2_Options_Interface optionsUi{
            [] (LV2_Handle h, LV2_Options_Option* o) { return options->get (static_cast<Ui*> (h)->cadre, o); },
            [] (LV2_Handle h, const LV2_Options_Option* o) { return options->set (static_cast<Ui*> (h)->cadre, o); }};

        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return repos != nullptr ? &reposUi : nullptr;
        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return taille != nullptr ? &tailleUi : nullptr;
        if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
            return options != nullptr ? &optionsUi : nullptr;
        // Others (noUserResize) are flags without data, as the framework's.
        return uiCadre().extension_data (uri);
    }
} // namespace
} // namespace corvelle::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    using namespace corvelle::lv2;
    if (index != 0)
        return nullptr;
    static const LV2_Descriptor descripteur{dspCadre().URI,
                                            instancier,
                                            connecter,
                                            [] (LV2_Handle h) { dspCadre().activate (static_cast<Instance*> (h)->cadre); },
                                            lancer,
                                            [] (LV2_Handle h) { dspCadre().deactivate (static_cast<Instance*> (h)->cadre); },
                                            [] (LV2_Handle h)
                                            {
                                                auto* in = static_cast<Instance*> (h);
                                                dspCadre().cleanup (in->cadre);
                                                delete in;
                                            },
                                            donneesExtension};
    return &descripteur;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    using namespace corvelle::lv2;
    if (index != 0)
        return nullptr;
    static const LV2UI_Descriptor descripteur{uiCadre().URI, instancierUi, nettoyerUi, evenementPort, donneesExtensionUi};
    return &descripteur;
}
