// The built LV2 bundle's description, read as hosts read it (lilv): the seven
// parameters are control input ports with the plug-in's ranges, defaults, units
// and, for a choice, one scale point per entry at a value of the range.
#include "processor/DescriptionLv2.h"
#include "processor/Faits.h"
#include "processor/Preregles.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* LV2_CORE = "http://lv2plug.in/ns/lv2core#";

struct Monde
{
    LilvWorld* monde = lilv_world_new();
    std::vector<LilvNode*> noeuds;
    std::vector<std::string> uris; // the URID map a state reader needs

    Monde()
    {
        auto* chemin = lilv_new_file_uri (monde, nullptr, (std::string (CORVELLE_LV2_BUNDLE) + "/").c_str());
        lilv_world_load_bundle (monde, chemin);
        lilv_node_free (chemin);
    }
    ~Monde()
    {
        for (auto* n : noeuds)
            lilv_node_free (n);
        lilv_world_free (monde);
    }
    const LilvNode* uri (const std::string& u)
    {
        noeuds.push_back (lilv_new_uri (monde, u.c_str()));
        return noeuds.back();
    }
    const LilvPlugin* plugin() { return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (monde), uri (CORVELLE_LV2URI)); }
};

// A preset's port values as lilv hands them to a host.
struct Lues
{
    std::map<std::string, float> valeurs;

    static void recevoir (const char* symbole, void* moi, const void* valeur, uint32_t taille, uint32_t)
    {
        if (taille == sizeof (float))
            static_cast<Lues*> (moi)->valeurs[symbole] = *static_cast<const float*> (valeur);
    }
};

float nombre (const LilvNode* n)
{
    return n != nullptr ? lilv_node_as_float (n) : -12345.0f;
}
} // namespace

TEST (DescriptionLv2, ParametresEnPortsDeControle)
{
    Monde m;
    const auto* plugin = m.plugin();
    ASSERT_NE (plugin, nullptr) << "no plug-in in " << CORVELLE_LV2_BUNDLE;

    // No patch properties left: a host would show each parameter twice.
    auto* proprietes = lilv_plugin_get_value (plugin, m.uri ("http://lv2plug.in/ns/ext/patch#writable"));
    EXPECT_EQ (lilv_nodes_size (proprietes), 0u);
    lilv_nodes_free (proprietes);

    const auto* controle = m.uri (std::string (LV2_CORE) + "ControlPort");
    const auto* entree = m.uri (std::string (LV2_CORE) + "InputPort");
    const auto* enumeration = m.uri (std::string (LV2_CORE) + "enumeration");
    const auto* entier = m.uri (std::string (LV2_CORE) + "integer");
    const auto* unite = m.uri ("http://lv2plug.in/ns/extensions/units#unit");

    for (const auto& f : corvelle::FAITS)
    {
        SCOPED_TRACE (f.id);
        auto* symbole = lilv_new_string (m.monde, f.id);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbole);
        lilv_node_free (symbole);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (lilv_port_is_a (plugin, port, controle));
        EXPECT_TRUE (lilv_port_is_a (plugin, port, entree));

        auto* nom = lilv_port_get_name (plugin, port);
        EXPECT_STREQ (lilv_node_as_string (nom), f.nom);
        lilv_node_free (nom);

        LilvNode *defaut = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range (plugin, port, &defaut, &min, &max);
        EXPECT_EQ (nombre (defaut), f.defaut);
        EXPECT_EQ (nombre (min), f.min);
        EXPECT_EQ (nombre (max), f.max);
        lilv_node_free (defaut);
        lilv_node_free (min);
        lilv_node_free (max);

        auto* points = lilv_port_get_scale_points (plugin, port);
        auto* unites = lilv_port_get_value (plugin, port, unite);
        if (f.estChoix())
        {
            EXPECT_TRUE (lilv_port_has_property (plugin, port, enumeration));
            EXPECT_TRUE (lilv_port_has_property (plugin, port, entier));
            // One point per entry, at the entry's index, with the entry's text.
            ASSERT_EQ (lilv_scale_points_size (points), f.crans.size());
            std::vector<bool> vus (f.crans.size(), false);
            LILV_FOREACH (scale_points, i, points)
            {
                const auto* p = lilv_scale_points_get (points, i);
                const float v = lilv_node_as_float (lilv_scale_point_get_value (p));
                ASSERT_TRUE (v >= f.min && v <= f.max && v == (float)(int)v) << v;
                EXPECT_STREQ (lilv_node_as_string (lilv_scale_point_get_label (p)), f.crans[(size_t)v].texte);
                vus[(size_t)v] = true;
            }
            for (size_t i = 0; i < vus.size(); ++i)
                EXPECT_TRUE (vus[i]) << "no point at " << i;
            EXPECT_EQ (lilv_nodes_size (unites), 0u);
        }
        else
        {
            EXPECT_EQ (points, nullptr);
            ASSERT_EQ (lilv_nodes_size (unites), 1u);
            const std::string u = lilv_node_as_uri (lilv_nodes_get_first (unites));
            EXPECT_EQ (u, std::string ("http://lv2plug.in/ns/extensions/units#") + (std::string (f.unite) == "%" ? "pc" : "db"));
        }
        lilv_scale_points_free (points);
        lilv_nodes_free (unites);
    }
}

TEST (DescriptionLv2, LInterfaceDemandeLeToucher)
{
    Monde m;
    const auto* plugin = m.plugin();
    ASSERT_NE (plugin, nullptr);
    auto* interfaces = lilv_plugin_get_uis (plugin);
    ASSERT_EQ (lilv_uis_size (interfaces), 1u);
    const auto* ui = lilv_uis_get (interfaces, lilv_uis_begin (interfaces));
    // The window takes the editor's size both ways (no frame dragged by the
    // user), said in the manifest, the only file of the window Ardour reads.
    auto* manifeste =
        lilv_world_find_nodes (m.monde, lilv_ui_get_uri (ui), m.uri (std::string (LV2_CORE) + "optionalFeature"), nullptr);
    EXPECT_TRUE (lilv_nodes_contains (manifeste, m.uri ("http://lv2plug.in/ns/extensions/ui#noUserResize")));
    lilv_nodes_free (manifeste);
    lilv_world_load_resource (m.monde, lilv_ui_get_uri (ui));
    auto* facultatifs =
        lilv_world_find_nodes (m.monde, lilv_ui_get_uri (ui), m.uri (std::string (LV2_CORE) + "optionalFeature"), nullptr);
    EXPECT_TRUE (lilv_nodes_contains (facultatifs, m.uri ("http://lv2plug.in/ns/extensions/ui#touch")));
    EXPECT_TRUE (lilv_nodes_contains (facultatifs, m.uri ("http://lv2plug.in/ns/extensions/ui#noUserResize")));
    lilv_nodes_free (facultatifs);
    lilv_uis_free (interfaces);
}

// No empty homepage or e-mail for the maintainer: an empty URI reads as the
// description file's own address.
TEST (DescriptionLv2, MainteneurSansAdresseVide)
{
    Monde m;
    const auto* plugin = m.plugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (lilv_plugin_get_author_homepage (plugin), nullptr);
    EXPECT_EQ (lilv_plugin_get_author_email (plugin), nullptr);
    auto* nom = lilv_plugin_get_author_name (plugin);
    ASSERT_NE (nom, nullptr);
    EXPECT_STREQ (lilv_node_as_string (nom), "Tormise");
    lilv_node_free (nom);
}

// The bundle offers one preset per program, in program order, each with its
// program's name and its seven values as port values (what an LV2 host puts in
// its controls) and the program's index as its state (what moves the plug-in).
TEST (DescriptionLv2, UnPresetParProgrammeAvecSesValeurs)
{
    Monde m;
    const auto* plugin = m.plugin();
    ASSERT_NE (plugin, nullptr);
    auto* presets = lilv_plugin_get_related (plugin, m.uri ("http://lv2plug.in/ns/ext/presets#Preset"));
    ASSERT_EQ (lilv_nodes_size (presets), corvelle::preregles().size());
    LV2_URID_Map carte{&m,
                       [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID
                       {
                           auto& uris = static_cast<Monde*> (h)->uris;
                           for (size_t i = 0; i < uris.size(); ++i)
                               if (uris[i] == uri)
                                   return (LV2_URID)i + 1;
                           uris.push_back (uri);
                           return (LV2_URID)uris.size();
                       }};
    for (size_t k = 0; k < corvelle::preregles().size(); ++k)
    {
        const auto& attendu = corvelle::preregles()[k];
        SCOPED_TRACE (attendu.id);
        const auto* preset = m.uri (std::string (CORVELLE_LV2URI) + ":preset" + std::to_string (k + 1));
        ASSERT_TRUE (lilv_nodes_contains (presets, preset));
        lilv_world_load_resource (m.monde, preset);
        auto* noms = lilv_world_find_nodes (m.monde, preset, m.uri ("http://www.w3.org/2000/01/rdf-schema#label"), nullptr);
        ASSERT_EQ (lilv_nodes_size (noms), 1u);
        EXPECT_STREQ (lilv_node_as_string (lilv_nodes_get_first (noms)), attendu.nom);
        lilv_nodes_free (noms);

        auto* etat = lilv_state_new_from_world (m.monde, &carte, preset);
        ASSERT_NE (etat, nullptr);
        EXPECT_EQ (lilv_state_get_num_properties (etat), 1u);
        Lues lues;
        lilv_state_emit_port_values (etat, &Lues::recevoir, &lues);
        for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
        {
            ASSERT_EQ (lues.valeurs.count (corvelle::FAITS[i].id), 1u) << corvelle::FAITS[i].id;
            EXPECT_EQ (lues.valeurs[corvelle::FAITS[i].id], attendu.valeurs[i]) << corvelle::FAITS[i].id;
        }
        EXPECT_EQ (lues.valeurs.size(), corvelle::FAITS.size());
        lilv_state_free (etat);
    }
    lilv_nodes_free (presets);
}

// The rewrite of the framework's manifest: the window says "no user resize",
// a program's preset gets its port values; a preset that is not a factory one
// (a nameless one among them) makes the text unexpected.
TEST (DescriptionLv2, ManifesteReecrit)
{
    const juce::String debut = "<p>\n\ta lv2:Plugin ;\n\tlv2:binary <b.so> .\n\n"
                               "<p:UI>\n\ta ui:X11UI ;\n\tlv2:binary <b.so> .\n\n";
    const auto parole = juce::String ("<p:preset2>\n\ta pset:Preset ;\n\trdfs:label \"Parole\" ;\n");
    EXPECT_EQ (corvelle::lv2::decrireManifeste (debut + parole + "\tstate:state [ ] .\n"),
               "<p>\n\ta lv2:Plugin ;\n\tlv2:binary <b.so> .\n\n"
               "<p:UI>\n\ta ui:X11UI ;\n\tlv2:optionalFeature ui:noUserResize ;\n\tlv2:binary <b.so> .\n\n" +
                   parole +
                   "\tlv2:port [\n\t\tlv2:symbol \"threshold\" ;\n\t\tpset:value -20.0\n\t] , [\n"
                   "\t\tlv2:symbol \"ratio\" ;\n\t\tpset:value 1.0\n\t] , [\n"
                   "\t\tlv2:symbol \"attack\" ;\n\t\tpset:value 2.0\n\t] , [\n"
                   "\t\tlv2:symbol \"release\" ;\n\t\tpset:value 1.0\n\t] , [\n"
                   "\t\tlv2:symbol \"makeUp\" ;\n\t\tpset:value 5.0\n\t] , [\n"
                   "\t\tlv2:symbol \"mix\" ;\n\t\tpset:value 100.0\n\t] , [\n"
                   "\t\tlv2:symbol \"scHpf\" ;\n\t\tpset:value 3.0\n\t] ;\n"
                   "\tstate:state [ ] .\n");
    for (const char* nom : {"", "Doux"})
        EXPECT_TRUE (corvelle::lv2::decrireManifeste (debut + "<p:preset1>\n\ta pset:Preset ;\n\trdfs:label \"" + nom +
                                                      "\" ;\n\tstate:state [ ] .\n")
                         .isEmpty())
            << nom;
}

// A text that is not the framework's description is refused, not half rewritten.
TEST (DescriptionLv2, TexteInattenduRefuse)
{
    EXPECT_TRUE (corvelle::lv2::decrireDsp ({}, 9).isEmpty());
    EXPECT_TRUE (corvelle::lv2::decrireDsp ("plug:threshold\n\ta lv2:Parameter ; .\n\n", 9).isEmpty());
    EXPECT_TRUE (corvelle::lv2::decrireUi ("<x> a <y> .").isEmpty());
    EXPECT_TRUE (corvelle::lv2::decrireManifeste ("<x> a <y> .").isEmpty());
}

// The side-chain bus's two audio inputs are side-chain ports, in a group that
// is the main input's side-chain, and a host must connect them; the main
// input's ports are not side-chain ports.
TEST (DescriptionLv2, EntreeLateraleMarquee)
{
    Monde m;
    const auto* plugin = m.plugin();
    ASSERT_NE (plugin, nullptr);
    const auto* audio = m.uri (std::string (LV2_CORE) + "AudioPort");
    const auto* entree = m.uri (std::string (LV2_CORE) + "InputPort");
    const auto* laterale = m.uri (std::string (LV2_CORE) + "isSideChain");
    const auto* facultatif = m.uri (std::string (LV2_CORE) + "connectionOptional");
    const auto* groupeDe = m.uri ("http://lv2plug.in/ns/ext/port-groups#group");
    const auto* nom = m.uri (std::string (LV2_CORE) + "name");

    struct Cas
    {
        const char* symbole;
        bool cote;
    };
    const Cas cas[] = {{"audio_in_1", false}, {"audio_in_2", false}, {"audio_in_3", true}, {"audio_in_4", true}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.symbole);
        auto* symbole = lilv_new_string (m.monde, c.symbole);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbole);
        lilv_node_free (symbole);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (lilv_port_is_a (plugin, port, audio));
        EXPECT_TRUE (lilv_port_is_a (plugin, port, entree));
        EXPECT_EQ (lilv_port_has_property (plugin, port, laterale), c.cote);
        EXPECT_FALSE (lilv_port_has_property (plugin, port, facultatif));
        if (c.cote)
        {
            auto* groupes = lilv_port_get_value (plugin, port, groupeDe);
            ASSERT_EQ (lilv_nodes_size (groupes), 1u);
            const auto* groupe = lilv_nodes_get_first (groupes);
            auto* noms = lilv_world_find_nodes (m.monde, groupe, nom, nullptr);
            ASSERT_EQ (lilv_nodes_size (noms), 1u);
            EXPECT_STREQ (lilv_node_as_string (lilv_nodes_get_first (noms)), "Side-chain");
            auto* principal =
                lilv_world_find_nodes (m.monde, groupe, m.uri ("http://lv2plug.in/ns/ext/port-groups#sideChainOf"), nullptr);
            EXPECT_EQ (lilv_nodes_size (principal), 1u);
            lilv_nodes_free (principal);
            lilv_nodes_free (noms);
            lilv_nodes_free (groupes);
        }
    }
}
