#pragma once

#include <cstdint>
#include <cstring>

// What the pass-through must output, bit for bit, for one input value: the value itself within
// the limits (denormals, signed zeros and NaN payloads included), the limit beyond them. Free of
// the framework, for hosts' tests that do not link it.
namespace passthrough
{
inline float FromBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

inline std::uint32_t Bits (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

inline std::uint32_t Expected (float in, float lower, float upper)
{
    if (in > upper)
        return Bits (upper);
    if (in < lower)
        return Bits (lower);
    return Bits (in);
}

/** The same with the plug-in's limits: the left (and mono) channel reaches down further. */
inline std::uint32_t ExpectedOnChannel (float in, int channel)
{
    return Expected (in, channel == 0 ? -30.0f : -20.0f, 20.0f);
}
} // namespace passthrough
