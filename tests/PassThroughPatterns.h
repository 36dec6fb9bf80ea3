#pragma once

#include "LimitedBits.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

// Inputs for the bit-exact pass-through: every 32-bit pattern inside the limits must come out
// unchanged (denormals, signed zeros, NaN payloads), and values beyond them become the limits.
namespace passthrough
{
/** A table of awkward patterns followed by a seeded sweep of random ones, on every channel. */
inline juce::AudioBuffer<float> Patterns (int channels)
{
    const std::uint32_t table[] = {
        0x00000000u, 0x80000000u, 0x00000001u, 0x80000001u, 0x000116c2u, 0x007fffffu, 0x807fffffu,
        0x00800000u, 0x3f800000u, 0xbf800000u, 0x41a00000u, 0xc1a00000u, 0xc1f00000u, 0x41a00001u,
        0xc1a00001u, 0xc1f00001u, 0x7f800000u, 0xff800000u, 0x7fc00000u, 0xffc00000u, 0x7f800001u,
        0x7fbfffffu, 0xff812345u, 0x7fffffffu, 0x7f7fffffu, 0xff7fffffu,
    };
    constexpr int sweep = 100000;
    constexpr int tableSize = (int) (sizeof (table) / sizeof (table[0]));
    juce::AudioBuffer<float> block (channels, tableSize * 2 + sweep);
    std::mt19937 random (99u);

    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < tableSize * 2; ++i)
            block.setSample (ch, i, FromBits (table[(i + ch * 5) % tableSize]));
        for (int i = tableSize * 2; i < block.getNumSamples(); ++i)
            block.setSample (ch, i, FromBits ((std::uint32_t) random()));
    }

    return block;
}

/** The first few samples whose output differs from the limited input, or an empty string. */
inline std::string Mismatches (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
{
    std::string report;
    int found = 0;

    for (int ch = 0; ch < in.getNumChannels(); ++ch)
    {
        for (int i = 0; i < in.getNumSamples() && found < 5; ++i)
        {
            const auto expected = ExpectedOnChannel (in.getSample (ch, i), ch);
            const auto got = Bits (out.getSample (ch, i));

            if (expected != got)
            {
                char line[96];
                std::snprintf (line, sizeof (line), "ch %d sample %d: in 0x%08x out 0x%08x expected 0x%08x\n",
                               ch, i, Bits (in.getSample (ch, i)), got, expected);
                report += line;
                ++found;
            }
        }
    }

    return report;
}
} // namespace passthrough
