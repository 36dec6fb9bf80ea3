#include "OrvantaSimd.h"

#if defined(_MSC_VER) && HWY_ARCH_X86_64
    #include <intrin.h>
#endif

namespace
{
bool ProcessorHasLanes() noexcept
{
#if HWY_ARCH_X86_64 && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("ssse3") != 0;
#elif HWY_ARCH_X86_64 && defined(_MSC_VER)
    int registers[4];
    __cpuid (registers, 1);
    return (registers[2] & (1 << 9)) != 0;
#else
    return ORVANTA_LANES_TARGET != 0;
#endif
}

// Decided when the library is loaded, so that the audio thread only ever reads it. Read before
// that (from another library's static initialiser), it is false: the plain paths give the same
// values.
const bool lanesAvailable = ProcessorHasLanes();
} // namespace

bool OrvantaSimd::LanesAvailable() noexcept { return lanesAvailable; }
