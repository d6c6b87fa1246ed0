#pragma once

// One render of one file, from the parsed command line to the summary: the
// input streamed through the processor, the outputs written as it goes and
// published only once all of them are complete.

#include "Options.h"
#include "Resume.h"

namespace corvelle::rendu
{
// Throws outils::Erreur on any failure, leaving no output behind. Warnings
// (an input shorter than its header says) are printed on stderr as they are
// found and kept in the summary.
Resume rendreFichier (const Options& options);
} // namespace corvelle::rendu
