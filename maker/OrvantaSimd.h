#pragma once

// The vector paths' one source, for every processor: Highway's 128-bit vectors, compiled for
// NEON on arm64 and for SSSE3 on x86-64 (Highway's smallest x86 target; every x86-64 processor
// since 2006 has it). Each file that holds a vector path includes this before Highway's
// foreach_target.h, names itself HWY_TARGET_INCLUDE, and keeps its per-target code within
// `#if HWY_TARGET == ORVANTA_LANES_TARGET`. A processor without the target takes the plain
// per-sample paths, which compute the same values bit for bit: the vector code uses no fused
// multiply-add, and the whole build is compiled without contraction.
//
// No other target is compiled: a wider one would only add copies of the same code to choose
// from at run time, and Highway's own dispatch would need its shared library.
#define HWY_DISABLED_TARGETS \
    (HWY_SSE4 | HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL | HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)

#include <hwy/detect_targets.h>

#include <cstdint>

#if HWY_ARCH_X86_64
    #define ORVANTA_LANES_TARGET HWY_SSSE3
    #define ORVANTA_LANES_NAMESPACE N_SSSE3
#elif HWY_ARCH_ARM_A64
    #define ORVANTA_LANES_TARGET HWY_NEON
    #define ORVANTA_LANES_NAMESPACE N_NEON
#else
    #define ORVANTA_LANES_TARGET 0
#endif

namespace OrvantaSimd
{
/** Whether this processor runs the vector paths; fixed for the life of the process. [any thread] */
bool LanesAvailable() noexcept;

/** An optimiser that sees a selection between a value and a limit under a comparison of the two
    turns it into a float minimum or maximum, whatever the masks are made of; with denormals
    treated as zero those return a denormal as zero. Hiding where a mask came from keeps the
    selection a bitwise one. The barrier emits no instruction. */
inline void HideOrigin (std::uint32_t& mask) noexcept
{
#if defined(__GNUC__)
    __asm__("" : "+r"(mask));
#else
    (void) mask;
#endif
}

/** The same for a Highway vector's register. */
template <typename Vector>
inline void HideOrigin (Vector& mask) noexcept
{
#if defined(__GNUC__) && HWY_ARCH_X86_64
    __asm__("" : "+x"(mask.raw));
#elif defined(__GNUC__) && HWY_ARCH_ARM_A64
    __asm__("" : "+w"(mask.raw));
#else
    (void) mask;
#endif
}
} // namespace OrvantaSimd
