#pragma once

// Work done on each piece of a render (measuring the input, or measuring,
// encoding and writing the output) on a thread of its own, beside the
// processor: the render thread copies the piece into one of a few fixed
// buffers and goes on, and waits only when all of them are still queued.
// Memory stays the same whatever the length of the file. Without a thread of
// its own (a batch already running one render per core) the work is done at
// once on the caller's thread.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace corvelle::rendu
{
class FilAval
{
public:
    // Frames [0, n) of every channel of `audio`, in the order given.
    using Travail = std::function<void (const juce::AudioBuffer<float>& audio, int n)>;

    // Pieces of up to `frames` frames of `canaux` channels.
    FilAval (int canaux, int frames, bool separe, Travail travail);
    // Abandons the pieces still queued (after a failure) and joins the thread.
    ~FilAval();
    FilAval (const FilAval&) = delete;
    FilAval& operator= (const FilAval&) = delete;

    // Queues a copy of frames [0, n). Rethrows what the work threw on the
    // other thread, if it threw; nothing is done after that.
    void confier (const juce::AudioBuffer<float>& audio, int n);
    // Waits until every piece queued is done; rethrows as confier does.
    void terminer();

private:
    static constexpr int NB_TAMPONS = 4;

    void boucle();
    void arreter (bool abandonner);

    Travail travail;
    std::array<juce::AudioBuffer<float>, NB_TAMPONS> tampons;
    std::array<int, NB_TAMPONS> longueurs{};
    std::mutex verrou;
    std::condition_variable signal;
    int premier = 0, pleins = 0; // the oldest piece queued, and how many are
    bool fin = false, abandon = false;
    std::exception_ptr erreur;
    std::thread fil;
};
} // namespace corvelle::rendu
