// The command language typed at the prompt: set, setn, preset, list, help and quit,
// read and run against the server.

#include "Moniteur.h"

#include "processor/Faits.h"
#include "processor/Perso.h"

namespace corvelle::moniteur
{
// The parameter names come from IDS, so the last line of the help follows that table; the commands
// above it are typed by hand.
juce::String Moniteur::aide()
{
    juce::StringArray ids (corvelle::IDS.data(), (int)corvelle::IDS.size());
    return "Commands:\n"
           "  set INSTANCE PARAM VALUE    set a parameter: a number in its units or a value\n"
           "                              as a host shows it: set 1 ratio 10:1,\n"
           "                              set 2 attack 0.3 ms, set 1 threshold -18.5 dB\n"
           "  setn INSTANCE PARAM VALUE   set a parameter from a normalised value, 0 to 1\n"
           "  preset INSTANCE NAME        set all seven parameters from a preset: a factory\n"
           "                              one by its identifier or name (preset 1 parole,\n"
           "                              preset 2 Bus voix) or one of yours in\n"
           "                              ~/.config/Corvelle/Presets by its name\n"
           "  list                        the instances, with their values\n"
           "  help                        these lines\n"
           "  quit                        leave the monitor\n"
           "INSTANCE: a row number or the beginning of an instance id.\n"
           "PARAM: " +
           ids.joinIntoString (", ") + ".";
}

// "INSTANCE PARAM VALUE", VALUE being the rest of the line.
juce::String Moniteur::reglerTexte (const juce::String& reste, bool brut)
{
    // brut is true for set, whose value is in the parameter's units or a host's text, and false
    // for setn, whose value is normalised.
    const auto usage = juce::String (brut ? "usage: set" : "usage: setn") + " INSTANCE PARAM VALUE";
    // Takes the first word off its argument, which it modifies, so successive calls walk along the
    // line. From "2 attack 0.3 ms" the two calls give "2" and "attack", and what stays is " 0.3
    // ms": the value may thus contain spaces.
    auto mot = [] (juce::String& texte)
    {
        texte = texte.trimStart();
        const int fin = texte.indexOfAnyOf (" \t");
        const auto m = fin < 0 ? texte : texte.substring (0, fin);
        texte = fin < 0 ? juce::String() : texte.substring (fin);
        return m;
    };
    auto texte = reste;
    const auto instance = mot (texte);
    const auto parametre = mot (texte);
    const auto valeur = texte.trim();
    if (instance.isEmpty() || parametre.isEmpty() || valeur.isEmpty())
        return usage;

    double v = 0.0;
    if (brut)
    {
        // What corvelle-render --set ID=VALUE reads, read the same way.
        const auto lue = corvelle::lireValeur (parametre, valeur);
        if (! lue.valeur)
            return propre (lue.erreur, 300);
        v = *lue.valeur;
    }
    else
    {
        const auto nombre = corvelle::lireNombre (valeur);
        if (! nombre)
            return "invalid value: " + propre (valeur, 40) + " (a number from 0 to 1)";
        v = *nombre;
    }
    // An empty text from regler means success. brut goes along with v because the number alone
    // does not tell which scale it is on.
    const auto erreurTexte = regler (instance, parametre, v, brut);
    return erreurTexte.isEmpty() ? juce::String ("sent") : erreurTexte;
}

// "INSTANCE NAME", NAME being the rest of the line: the seven values, each
// sent as a set is.
juce::String Moniteur::presetTexte (const juce::String& reste)
{
    const auto texte = reste.trimStart();
    // Only the first blank separates, so "2 Bus voix" gives instance "2" and the name "Bus voix".
    const int fin = texte.indexOfAnyOf (" \t");
    const auto instance = fin < 0 ? texte : texte.substring (0, fin);
    const auto nom = fin < 0 ? juce::String() : texte.substring (fin).trim();
    if (instance.isEmpty() || nom.isEmpty())
        return "usage: preset INSTANCE NAME";
    // Looked up before anything is sent, so an unknown name changes no parameter.
    const auto lu = corvelle::perso::chercher (nom);
    if (! lu.valeurs)
        return propre (lu.erreur, 300);
    // FAITS and the preset's values must be in the same order, as the index pairs them. The first
    // refusal ends the loop, and the values sent before it stay sent.
    for (size_t i = 0; i < corvelle::FAITS.size(); ++i)
        if (const auto erreurTexte = regler (instance, corvelle::FAITS[i].id, (*lu.valeurs)[i], true); erreurTexte.isNotEmpty())
            return erreurTexte;
    return "sent";
}

// Splits off the verb, matched exactly and in lower case, and hands the rest to the parser for it.
// The returned text is the reply to show, and a blank line gives an empty one. quit, help and list
// ignore whatever follows them.
juce::String Moniteur::commande (const juce::String& ligne)
{
    const auto texte = ligne.trim();
    if (texte.isEmpty())
        return {};
    const int fin = texte.indexOfAnyOf (" \t");
    const auto verbe = fin < 0 ? texte : texte.substring (0, fin);
    const auto reste = fin < 0 ? juce::String() : texte.substring (fin);

    if (verbe == "quit")
    {
        // Only raises a flag: the empty reply is the same as for a blank line, so the caller has
        // to look at the flag to know it must leave.
        quitterDemande = true;
        return {};
    }
    if (verbe == "help")
        return aide();
    if (verbe == "list")
    {
        juce::StringArray lignes;
        // Counted afresh from 1 at each list, in the order of instances(), so a row's number can
        // change when instances come or go.
        int rang = 1;
        for (const auto& i : instances())
        {
            juce::StringArray valeurs;
            for (const auto& p : i.parametres)
                valeurs.add (propre (p.id, 20) + "=" + propre (p.texte, 20));
            lignes.add (juce::String (rang++) + "  " + propre (i.id, 32) + "  \"" + propre (i.piste, 40) + "\"  " +
                        propre (i.logiciel, 40) + "  " + valeurs.joinIntoString (", "));
        }
        return lignes.isEmpty() ? "no instance" : lignes.joinIntoString ("\n");
    }
    if (verbe == "set" || verbe == "setn")
        return reglerTexte (reste, verbe == "set");
    if (verbe == "preset")
        return presetTexte (reste);
    return "unknown command: " + propre (verbe, 40) + " (help lists the commands)";
}
} // namespace corvelle::moniteur
