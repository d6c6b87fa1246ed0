/*
 * Reduces a help text and an scdoc page to sets of option names by regular expression, so that the
 * two can be compared and a repeated name counts once.
 */
#include "Extraction.h"

#include <regex>
#include <sstream>

namespace corvelle::test
{
std::set<std::string> optionsDeLAide (const std::string& aide)
{
    // The character before the option is matched but not captured: "[--set ID=VALUE]" yields
    // "--set".
    static const std::regex option (R"((?:^|[\s\[\(,|])(--?[A-Za-z][A-Za-z0-9-]*))");
    std::set<std::string> noms;
    for (std::sregex_iterator i (aide.begin(), aide.end(), option), fin; i != fin; ++i)
        noms.insert ((*i)[1].str());
    return noms;
}

std::set<std::string> optionsDeLaPage (const std::string& scd)
{
    static const std::regex terme (R"(\*(--?[A-Za-z][A-Za-z0-9-]*)\*)");
    std::set<std::string> noms;
    std::istringstream lignes (scd);
    bool dansOptions = false;
    for (std::string ligne; std::getline (lignes, ligne);)
    {
        // Any other "# " heading closes the section.
        if (ligne.rfind ("# ", 0) == 0)
            dansOptions = ligne == "# OPTIONS";
        else if (dansOptions && ligne.rfind ("*-", 0) == 0)
            for (std::sregex_iterator i (ligne.begin(), ligne.end(), terme), fin; i != fin; ++i)
                noms.insert ((*i)[1].str());
    }
    return noms;
}
} // namespace corvelle::test
