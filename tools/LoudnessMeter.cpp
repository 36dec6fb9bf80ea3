#include "LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

namespace
{
constexpr int momentaryHops = 4;
constexpr int shortTermHops = 30;
// Below this no block counts towards loudness (BS.1770's absolute gate).
constexpr double absoluteGateLufs = -70.0;

double Energy (double lufs) { return std::isfinite (lufs) ? std::pow (10.0, (lufs + 0.691) / 10.0) : 0.0; }

// A window below the absolute gate has no loudness to speak of: a filter's decaying tail after
// the audio stops would otherwise read -250 LUFS and lower.
std::optional<double> Gated (double lufs)
{
    if (! std::isfinite (lufs) || lufs < absoluteGateLufs)
        return std::nullopt;

    return lufs;
}
} // namespace

LoudnessMeter::LoudnessMeter (const ChannelLayout& layout, double sampleRate)
    : channels (layout.Channels())
{
    if (! (sampleRate >= 16.0 && sampleRate <= 2822400.0) || channels <= 0)
        return;

    state = ebur128_init ((unsigned) channels, (unsigned long) sampleRate, EBUR128_MODE_I | EBUR128_MODE_S);

    if (state == nullptr)
        return;

    for (int channel = 0; channel < channels; ++channel)
        ebur128_set_channel (state, (unsigned) channel, layout.LoudnessChannel (channel));

    // libebur128 measures its windows in whole frames of rate × ms / 1000.
    hopFrames = (int) (state->samplerate * 100 / 1000);
}

LoudnessMeter::~LoudnessMeter()
{
    if (state != nullptr)
        ebur128_destroy (&state);
}

void LoudnessMeter::Add (const float* interleaved, int count)
{
    if (state == nullptr)
        return;

    while (count > 0)
    {
        const int slice = std::min (count, hopFrames - framesInHop);
        ebur128_add_frames_float (state, interleaved, (size_t) slice);
        interleaved += (size_t) slice * (size_t) channels;
        count -= slice;

        if ((framesInHop += slice) == hopFrames)
            CloseHop();
    }
}

void LoudnessMeter::CloseHop()
{
    framesInHop = 0;
    double lufs = 0.0;
    ebur128_loudness_window (state, 100, &lufs);

    hopIndex = (hopIndex + 1) % shortTermHops;
    hopEnergy[(size_t) hopIndex] = Energy (lufs);

    double momentary = 0.0;
    for (int i = 0; i < momentaryHops; ++i)
        momentary += hopEnergy[(size_t) ((hopIndex - i + shortTermHops) % shortTermHops)];

    const double shortTerm = std::accumulate (hopEnergy.begin(), hopEnergy.end(), 0.0) / shortTermHops;
    lastMomentary = momentary / momentaryHops;
    lastShortTerm = shortTerm;
    maxMomentary = std::max (maxMomentary, lastMomentary);
    maxShortTerm = std::max (maxShortTerm, shortTerm);

    if (++hops >= shortTermHops)
        if (const auto loudness = Lufs (shortTerm); loudness.has_value() && *loudness > absoluteGateLufs)
            shortTermLufs.push_back ((float) *loudness);
}

std::optional<double> LoudnessMeter::Lufs (double energy)
{
    if (! (energy > 0.0))
        return std::nullopt;

    return Gated (10.0 * std::log10 (energy) - 0.691);
}

std::optional<double> LoudnessMeter::IntegratedLufs() const
{
    double lufs = -HUGE_VAL;
    if (state == nullptr || ebur128_loudness_global (state, &lufs) != EBUR128_SUCCESS
        || ! std::isfinite (lufs))
        return std::nullopt;

    return lufs;
}

std::optional<double> LoudnessMeter::LoudnessRangeLu() const
{
    if (shortTermLufs.empty())
        return std::nullopt;

    // Tech 3342: gated 20 LU below the mean of the windows above the absolute gate, then the
    // spread from the 10th to the 95th percentile, each the value of rank p × n rounded among the
    // n gated values (nearest rank).
    double energy = 0.0;
    for (const float lufs : shortTermLufs)
        energy += Energy (lufs);

    const double relativeGate = *Lufs (energy / (double) shortTermLufs.size()) - 20.0;
    std::vector<float> gated;
    std::copy_if (shortTermLufs.begin(), shortTermLufs.end(), std::back_inserter (gated),
                  [&] (float lufs) { return lufs >= relativeGate; });
    std::sort (gated.begin(), gated.end());

    const auto percentile = [&] (double p)
    {
        const auto rank = std::max<size_t> (1, (size_t) std::lround (p * (double) gated.size()));
        return (double) gated[rank - 1];
    };
    return percentile (0.95) - percentile (0.10);
}

std::optional<double> LoudnessMeter::MomentaryLufs() const
{
    double lufs = -HUGE_VAL;
    if (state == nullptr || ebur128_loudness_momentary (state, &lufs) != EBUR128_SUCCESS)
        return std::nullopt;

    return Gated (lufs);
}

std::optional<double> LoudnessMeter::ShortTermLufs() const
{
    double lufs = -HUGE_VAL;
    if (state == nullptr || ebur128_loudness_shortterm (state, &lufs) != EBUR128_SUCCESS)
        return std::nullopt;

    return Gated (lufs);
}

// The windows that end with the input count too: the 100 ms steps may have passed them by.
std::optional<double> LoudnessMeter::MaxMomentaryLufs() const
{
    const auto atEnd = MomentaryLufs();
    return Lufs (std::max (maxMomentary, atEnd.has_value() ? Energy (*atEnd) : 0.0));
}

std::optional<double> LoudnessMeter::MaxShortTermLufs() const
{
    const auto atEnd = ShortTermLufs();
    return Lufs (std::max (maxShortTerm, atEnd.has_value() ? Energy (*atEnd) : 0.0));
}
