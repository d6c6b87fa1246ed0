#pragma once

// The options a program's --help names and those its man page (scdoc source)
// documents, as sets of names ("-j", "--jobs").

#include <set>
#include <string>

namespace corvelle::test
{
// Every "-x" or "--name" in the text that starts a word (after a space, a
// bracket, a parenthesis, a comma or a bar): "side-chain" names none.
std::set<std::string> optionsDeLAide (const std::string& aide);

// The options of the term lines ("*--port* _N_", "*-j* _N_, *--jobs* _N_") of
// the page's OPTIONS section, up to the next section. Prose in the section
// names none.
std::set<std::string> optionsDeLaPage (const std::string& scd);
} // namespace corvelle::test
