/*
 * Limits samples in place four at a time in 128-bit vectors, using the same bit choice as the
 * scalar Limit: a lane above the upper limit takes its bits, then a lane below the lower limit
 * takes those, and NaN lanes pass because both comparisons are false. foreach_target includes this
 * file once per target, and only the pass for ORVANTA_LANES_TARGET compiles the kernel. The
 * HWY_ONCE pass defines the dispatcher, which returns 0 without lanes so the caller limits every
 * sample.
 */
#include "maker/LimitLanes.h"
#include "maker/OrvantaSimd.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "maker/LimitLanes.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#if HWY_TARGET == ORVANTA_LANES_TARGET
HWY_BEFORE_NAMESPACE();
namespace LimitLanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

int Limit (float* HWY_RESTRICT samples, int count, float lower, float upper) noexcept
{
    const hn::Full128<float> f;
    const hn::Full128<int32_t> bits;
    const auto low = hn::Set (f, lower);
    const auto high = hn::Set (f, upper);
    const auto lowBits = hn::BitCast (bits, low);
    const auto highBits = hn::BitCast (bits, high);
    int i = 0;

    // With count 10 the loop limits samples 0 to 7 and returns 8, leaving 8 and 9 to the caller; a
    // count below 4, including zero or a negative one, returns 0.
    for (; i + 4 <= count; i += 4)
    {
        const auto v = hn::LoadU (f, samples + i);
        auto above = hn::BitCast (bits, hn::VecFromMask (f, hn::Gt (v, high)));
        OrvantaSimd::HideOrigin (above);
        const auto limited = hn::Or (hn::And (above, highBits), hn::AndNot (above, hn::BitCast (bits, v)));
        auto below = hn::BitCast (bits, hn::VecFromMask (f, hn::Lt (hn::BitCast (f, limited), low)));
        OrvantaSimd::HideOrigin (below);
        hn::StoreU (hn::BitCast (f, hn::Or (hn::And (below, lowBits), hn::AndNot (below, limited))), f,
                    samples + i);
    }

    return i;
}
} // namespace LimitLanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
#endif

#if HWY_ONCE
int LimitLanes::Limit (float* samples, int count, float lower, float upper) noexcept
{
    #if ORVANTA_LANES_TARGET != 0
    if (OrvantaSimd::LanesAvailable())
        return ORVANTA_LANES_NAMESPACE::Limit (samples, count, lower, upper);
    #endif

    (void) samples, (void) count, (void) lower, (void) upper;
    return 0;
}
#endif
