#include "LongTermSpectrum.h"

#include "meter/FftPlans.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
/** The transform's order: about 3 Hz between bins at any rate, a third of a second of audio. */
int OrderFor (double sampleRate)
{
    int order = 8;
    while (order < 20 && sampleRate / (1 << order) > 3.0)
        ++order;
    return order;
}

double Db (double power) { return 10.0 * std::log10 (power); }

/** A periodic Hann window of length samples. */
std::vector<float> Hann (int length)
{
    std::vector<float> window ((size_t) length);
    for (int i = 0; i < length; ++i)
        window[(size_t) i] =
            (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / length));
    return window;
}
} // namespace

LongTermSpectrum::LongTermSpectrum (int channelCount, double sampleRate)
    : channels (channelCount)
    , rate (sampleRate)
    , size (1 << OrderFor (sampleRate))
    , fft (FftPlans::Create (OrderFor (sampleRate)))
    , pending ((size_t) channelCount, std::vector<float> ((size_t) size))
    , window (Hann (size))
    , work ((size_t) (2 * size))
    , power ((size_t) (size / 2 + 1))
{
}

void LongTermSpectrum::Add (const float* interleaved, int frames)
{
    for (int done = 0; done < frames;)
    {
        const int count = std::min (frames - done, size - pendingFrames);

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < count; ++i)
                pending[(size_t) channel][(size_t) (pendingFrames + i)] =
                    interleaved[(size_t) (done + i) * (size_t) channels + (size_t) channel];

        done += count;

        if ((pendingFrames += count) == size)
        {
            Transform (window);

            // Half of each frame is the next one's first half.
            for (auto& samples : pending)
                std::copy (samples.begin() + size / 2, samples.end(), samples.begin());

            pendingFrames = size / 2;
        }
    }
}

void LongTermSpectrum::Finish()
{
    // An input shorter than one frame is one frame of its own length; otherwise the rest was
    // already half of a frame that was taken.
    if (weight == 0.0 && pendingFrames > 1)
        Transform (Hann (pendingFrames));
}

void LongTermSpectrum::Transform (const std::vector<float>& frameWindow)
{
    // The window covers the frame's first samples; the transform's zeros follow. A sine of
    // amplitude A at a bin centre gives a bin of A × (sum of the window) / 2.
    const int length = (int) frameWindow.size();
    const double windowSum = std::accumulate (frameWindow.begin(), frameWindow.end(), 0.0);
    const double scale = 4.0 / (windowSum * windowSum) / channels;

    for (const auto& samples : pending)
    {
        std::fill (work.begin(), work.end(), 0.0f);
        for (int i = 0; i < length; ++i)
            work[(size_t) i] = samples[(size_t) i] * frameWindow[(size_t) i];

        fft->performRealOnlyForwardTransform (work.data(), true);

        for (size_t bin = 0; bin < power.size(); ++bin)
        {
            const double re = work[2 * bin], im = work[2 * bin + 1];
            power[bin] += (re * re + im * im) * scale;
        }
    }

    weight += 1.0;
}

std::optional<LongTermSpectrum::Peak> LongTermSpectrum::Strongest (double lowHz, double highHz) const
{
    const int first = std::max (1, (int) std::ceil (lowHz / BinWidth()));
    const int last = std::min ((int) power.size() - 2, (int) std::floor (highHz / BinWidth()));
    int strongest = -1;

    for (int bin = first; bin <= last; ++bin)
        if (power[(size_t) bin] > 0.0 && (strongest < 0 || power[(size_t) bin] > power[(size_t) strongest]))
            strongest = bin;

    if (strongest < 0 || weight == 0.0)
        return std::nullopt;

    // A parabola through the three levels in dB around the strongest bin: for a Hann window it
    // finds a sine between bins within a few hundredths of a bin and its level within 0.1 dB.
    const double a = Db (std::max (power[(size_t) strongest - 1], 1.0e-300));
    const double b = Db (power[(size_t) strongest]);
    const double c = Db (std::max (power[(size_t) strongest + 1], 1.0e-300));
    const double curvature = a - 2.0 * b + c;
    const double offset = curvature < 0.0 ? juce::jlimit (-0.5, 0.5, 0.5 * (a - c) / curvature) : 0.0;

    return Peak { (strongest + offset) * BinWidth(), b - 0.25 * (a - c) * offset - Db (weight) };
}
