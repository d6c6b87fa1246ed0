#include "DescriptionLv2.h"

#include "Faits.h"
#include "Preregles.h"

namespace corvelle::lv2
{
namespace
{
    // A Turtle number: "-10", "0.1".
    juce::String nombre (float v)
    {
        return juce::String (v);
    }

    juce::String unite (const Fait& f)
    {
        const juce::String u (f.unite);
        if (u == "dB")
            return "units:db";
        if (u == "%")
            return "units:pc";
        return {};
    }

    // One control input port, opening with the separator from the port before it.
    juce::String port (const Fait& f, uint32_t index)
    {
        juce::String t;
        t << "\t] , [\n"
          << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
          << "\t\tlv2:index " << (int)index << " ;\n"
          << "\t\tlv2:symbol \"" << f.id << "\" ;\n"
          << "\t\tlv2:name \"" << f.nom << "\" ;\n"
          << "\t\tlv2:default " << nombre (f.defaut) << " ;\n"
          << "\t\tlv2:minimum " << nombre (f.min) << " ;\n"
          << "\t\tlv2:maximum " << nombre (f.max) << " ;\n";
        if (f.estChoix())
        {
            // The entries' indices, each with its text: the host shows "4:1" and steps.
            t << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n"
              << "\t\tlv2:scalePoint ";
            for (size_t i = 0; i < f.crans.size(); ++i)
                t << (i == 0 ? "" : " , ") << "[ rdfs:label \"" << f.crans[i].texte << "\" ; rdf:value " << (int)i << " ]";
            t << " ;\n";
        }
        else
        {
            if (f.forme == Forme::entiere)
                t << "\t\tlv2:portProperty lv2:integer ;\n";
            if (const auto u = unite (f); u.isNotEmpty())
                t << "\t\tunits:unit " << u << " ;\n";
        }
        return t;
    }

    // Removes from `ttl` the text from `debut` to the first `fin` after it, both
    // included. False when `debut` or that `fin` is missing.
    bool retirer (juce::String& ttl, const juce::String& debut, const juce::String& fin)
    {
        const int a = ttl.indexOf (debut);
        if (a < 0)
            return false;
        const int b = ttl.indexOf (a + debut.length(), fin);
        if (b < 0)
            return false;
        ttl = ttl.substring (0, a) + ttl.substring (b + fin.length());
        return true;
    }
} // namespace

juce::String decrireDsp (const juce::String& ttl, uint32_t premierPort)
{
    auto t = ttl;
    // Each parameter's property ("plug:threshold a lv2:Parameter ... .") and the
    // plug-in's lists of writable and readable properties.
    for (const auto& f : FAITS)
        if (! retirer (t, juce::String ("plug:") + f.id + "\n\ta lv2:Parameter ;", " .\n\n"))
            return {};
    for (const char* liste : {"\tpatch:writable\n", "\tpatch:readable\n"})
        if (! retirer (t, liste, " ;\n"))
            return {};

    // The maintainer's homepage and e-mail, which the framework writes empty:
    // an empty URI is the document's own address, which hosts then show as both.
    for (const char* vide : {"\t\tfoaf:homepage <> ;\n", "\t\tfoaf:mbox <> ;\n"})
        t = t.replace (vide, "");

    // The side-chain, the processor's second input bus: its ports marked as a
    // side-chain (hosts such as Ardour offer such inputs to their side-chain
    // routing and feed no track to them by themselves), its group as the main
    // input's side-chain. The ports lose "connection optional": the framework's
    // wrapper reads every audio input port it has, so a host must connect them
    // (an unrouted one to silence).
    const juce::String groupe ("plug:input_group_2\n\ta pg:InputGroup ;\n");
    const juce::String portLateral ("\t\tpg:group plug:input_group_2 ;\n");
    const juce::String facultatif ("\t\tlv2:portProperty lv2:connectionOptional ;\n");
    if (t.indexOf (groupe) < 0 || t.indexOf (portLateral + facultatif) < 0)
        return {};
    t = t.replace (groupe, groupe + "\tpg:sideChainOf plug:input_group_1 ;\n")
            .replace (portLateral + facultatif, portLateral + "\t\tlv2:portProperty lv2:isSideChain ;\n");

    // The ports, after the framework's last one (whose "] ;" closes the list).
    const juce::String finPorts ("\t] ;\n\topts:supportedOption");
    const int ici = t.indexOf (finPorts);
    if (ici < 0 || t.indexOf (ici + 1, finPorts) >= 0)
        return {};
    juce::String ports;
    for (size_t i = 0; i < FAITS.size(); ++i)
        ports << port (FAITS[i], premierPort + (uint32_t)i);
    return t.substring (0, ici) + ports + t.substring (ici);
}

juce::String decrireUi (const juce::String& ttl)
{
    const juce::String facultatifs ("\tlv2:optionalFeature\n");
    const int ici = ttl.indexOf (facultatifs);
    if (ici < 0)
        return {};
    const int apres = ici + facultatifs.length();
    return ttl.substring (0, apres) + "\t\tui:touch ,\n\t\tui:noUserResize ,\n" + ttl.substring (apres);
}

juce::String decrireManifeste (const juce::String& ttl)
{
    // "No user resize" said where hosts read it before the window's own file:
    // Ardour reads a window's features from the manifest alone.
    const juce::String fenetre ("\ta ui:X11UI ;\n");
    if (! ttl.contains ("\ta lv2:Plugin ;") || ! ttl.contains (fenetre))
        return {};
    // Statements are separated by an empty line. The framework's preset for a
    // program names the program and holds only its index: the host's controls
    // would keep their old values. Each one gets its preset's seven port values.
    juce::String resultat;
    for (int debut = 0; debut < ttl.length();)
    {
        int fin = ttl.indexOf (debut, "\n\n");
        fin = fin < 0 ? ttl.length() : fin + 2;
        const auto phrase = ttl.substring (debut, fin);
        debut = fin;
        if (! phrase.contains ("\ta pset:Preset ;"))
        {
            resultat << phrase.replace (fenetre, fenetre + "\tlv2:optionalFeature ui:noUserResize ;\n");
            continue;
        }
        const auto etat = phrase.indexOf ("\tstate:state ");
        const auto* p = trouverPreregle (phrase.fromFirstOccurrenceOf ("\trdfs:label \"", false, false)
                                             .upToFirstOccurrenceOf ("\" ;\n", false, false)
                                             .toStdString());
        if (p == nullptr || etat < 0)
            return {};
        juce::String ports ("\tlv2:port ");
        for (size_t i = 0; i < FAITS.size(); ++i)
            ports << (i == 0 ? "[\n" : " , [\n") << "\t\tlv2:symbol \"" << FAITS[i].id << "\" ;\n"
                  << "\t\tpset:value " << juce::String (p->valeurs[i], 1) << "\n\t]";
        resultat << phrase.substring (0, etat) << ports << " ;\n" << phrase.substring (etat);
    }
    return resultat;
}
} // namespace corvelle::lv2
