// Replays inputs through a fuzz target without libFuzzer: every file given (or
// every file of every folder given) goes once through LLVMFuzzerTestOneInput.
// The normal suite replays the seed corpora this way with the regular build.

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    namespace fs = std::filesystem;
    // The targets keep JUCE's initialiser and a processor in function-local
    // statics, made at the first input and destroyed at exit. JUCE's list of
    // objects to delete at shutdown is a static too; made after them, it would
    // be destroyed first and the shutdown would walk a dead list (a rare crash
    // at exit). Making it now keeps it alive until the end.
    {
        struct Amorce : juce::DeletedAtShutdown
        {
        };
        delete new Amorce();
    }
    int n = 0;
    auto rejouer = [&n] (const fs::path& f)
    {
        std::ifstream in (f, std::ios::binary);
        const std::vector<uint8_t> octets ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput (octets.data(), octets.size());
        ++n;
    };
    for (int i = 1; i < argc; ++i)
    {
        if (fs::is_directory (argv[i]))
        {
            for (const auto& e : fs::directory_iterator (argv[i]))
                if (e.is_regular_file())
                    rejouer (e.path());
        }
        else
            rejouer (argv[i]);
    }
    std::printf ("%d inputs replayed\n", n);
    std::fflush (stdout);
    return n > 0 ? 0 : 1;
}
