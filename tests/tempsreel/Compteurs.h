#pragma once

#include <atomic>

namespace corvelle::test
{
// While one of these lives, the current thread's allocations, frees and mutex
// locks are counted.
struct SectionComptee
{
    SectionComptee();
    ~SectionComptee();
};

struct Comptes
{
    long allocations, liberations, verrous;
    bool operator== (const Comptes&) const = default;
};

Comptes comptes();
} // namespace corvelle::test
