#pragma once

// The meter's inner loops are compiled three times on x86-64 with GCC: for
// AVX-512 (x86-64-v4), for AVX2 with fused multiply-adds (x86-64-v3) and for
// the baseline; the loader picks the best the processor runs. Elsewhere, and
// under the sanitizers (whose run-time is not ready when the loader chooses),
// they are compiled once.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_ADDRESS__) &&                       \
    ! defined(__SANITIZE_THREAD__)
#define CORVELLE_VARIANTES __attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define CORVELLE_VARIANTES
#endif
