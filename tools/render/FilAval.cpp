/*
 * Passes audio pieces from the caller to a worker thread through a ring of fixed buffers, or runs
 * the work directly when there is no thread. confier fills the slot after the last queued piece
 * and boucle empties the oldest; verrou guards the indices, flags and error they share. terminer
 * lets the queue drain, while the destructor abandons it.
 */
#include "FilAval.h"

namespace corvelle::rendu
{
FilAval::FilAval (int canaux, int frames, bool separe, Travail t)
    : travail (std::move (t))
{
    if (! separe)
        return;
    for (auto& tampon : tampons)
        tampon.setSize (canaux, frames);
    fil = std::thread ([this] { boucle(); });
}

FilAval::~FilAval()
{
    arreter (true);
}

void FilAval::confier (const juce::AudioBuffer<float>& audio, int n)
{
    if (! fil.joinable())
    {
        travail (audio, n);
        return;
    }
    int place = 0;
    {
        std::unique_lock<std::mutex> l (verrou);
        // A failure must end the wait too: the worker stops after one, so a full queue would never
        // empty.
        signal.wait (l, [this] { return pleins < NB_TAMPONS || erreur != nullptr; });
        if (erreur != nullptr)
            std::rethrow_exception (erreur);
        // With premier = 3 and pleins = 2, the next slot is (3 + 2) % 4 = 1.
        place = (premier + pleins) % NB_TAMPONS;
    }
    // That buffer is no longer queued: the other thread does not touch it.
    auto& tampon = tampons[(size_t)place];
    for (int c = 0; c < audio.getNumChannels(); ++c)
        tampon.copyFrom (c, 0, audio, c, 0, n);
    {
        std::lock_guard<std::mutex> l (verrou);
        longueurs[(size_t)place] = n;
        ++pleins;
    }
    signal.notify_all();
}

void FilAval::terminer()
{
    arreter (false);
    // The thread has been joined, so erreur can be read without the lock.
    if (erreur != nullptr)
        std::rethrow_exception (erreur);
}

void FilAval::arreter (bool abandonner)
{
    if (! fil.joinable())
        return;
    {
        std::lock_guard<std::mutex> l (verrou);
        fin = true;
        abandon = abandonner;
    }
    signal.notify_all();
    fil.join();
}

void FilAval::boucle()
{
    for (;;)
    {
        int place = 0;
        {
            std::unique_lock<std::mutex> l (verrou);
            signal.wait (l, [this] { return pleins > 0 || fin; });
            if (pleins == 0 || abandon || erreur != nullptr)
                return;
            place = premier;
        }
        try
        {
            travail (tampons[(size_t)place], longueurs[(size_t)place]);
        }
        catch (...)
        {
            std::lock_guard<std::mutex> l (verrou);
            erreur = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> l (verrou);
            // The slot is freed only after the work, so confier cannot overwrite a piece in use.
            premier = (premier + 1) % NB_TAMPONS;
            --pleins;
        }
        signal.notify_all();
    }
}
} // namespace corvelle::rendu
