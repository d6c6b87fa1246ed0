// Counts heap allocations, frees and mutex locks made by the thread that is
// inside a counted section (processBlock). The functions below replace the C
// library's for the whole test process and forward to the real ones.

#include "Compteurs.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstddef>
#include <cstdlib>
#include <new>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
}

namespace corvelle::test
{
namespace
{
    thread_local bool compte = false;
    std::atomic<long> allocations{0}, liberations{0}, verrous{0};

    inline void noter (std::atomic<long>& c)
    {
        if (compte)
            c.fetch_add (1, std::memory_order_relaxed);
    }
} // namespace

SectionComptee::SectionComptee()
{
    compte = true;
}
SectionComptee::~SectionComptee()
{
    compte = false;
}

Comptes comptes()
{
    return {allocations.load(), liberations.load(), verrous.load()};
}
} // namespace corvelle::test

using corvelle::test::noter;

extern "C"
{
    void* malloc (size_t n)
    {
        noter (corvelle::test::allocations);
        return __libc_malloc (n);
    }
    void* calloc (size_t a, size_t b)
    {
        noter (corvelle::test::allocations);
        return __libc_calloc (a, b);
    }
    void* realloc (void* p, size_t n)
    {
        noter (corvelle::test::allocations);
        return __libc_realloc (p, n);
    }
    void free (void* p)
    {
        if (p != nullptr)
            noter (corvelle::test::liberations);
        __libc_free (p);
    }
    int posix_memalign (void** p, size_t a, size_t n)
    {
        noter (corvelle::test::allocations);
        *p = __libc_memalign (a, n);
        return *p != nullptr ? 0 : 12;
    }

    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        using Fn = int (*) (pthread_mutex_t*);
        static Fn vrai = (Fn)dlsym (RTLD_NEXT, "pthread_mutex_lock");
        noter (corvelle::test::verrous);
        return vrai (m);
    }
    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        using Fn = int (*) (pthread_mutex_t*);
        static Fn vrai = (Fn)dlsym (RTLD_NEXT, "pthread_mutex_trylock");
        noter (corvelle::test::verrous);
        return vrai (m);
    }
}

// operator new and delete go through malloc and free, which count them.
