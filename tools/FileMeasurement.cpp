#include "FileMeasurement.h"

#include <algorithm>
#include <cmath>

namespace
{
std::optional<double> Db (double linear)
{
    if (! (linear > 0.0))
        return std::nullopt;

    return 20.0 * std::log10 (linear);
}
} // namespace

FileMeasurement::FileMeasurement (const ChannelLayout& layout, double sampleRate, float fullScale)
    : channels (layout.Channels())
    , positiveFullScale (fullScale)
    , accumulators ((size_t) layout.Channels())
    , truePeaks ((size_t) layout.Channels(), TruePeakMeter (sampleRate))
    , loudness (layout, sampleRate)
    , spectrum (layout.Channels(), sampleRate)
    , tempo (sampleRate)
{
}

void FileMeasurement::Add (const float* interleaved, int count)
{
    finite.resize ((size_t) count * (size_t) channels);

    for (int c = 0; c < channels; ++c)
    {
        auto& channel = accumulators[(size_t) c];

        for (size_t i = (size_t) c; i < finite.size(); i += (size_t) channels)
        {
            float x = interleaved[i];

            if (! std::isfinite (x))
            {
                ++channel.nonFinite;
                x = 0.0f;
            }

            finite[i] = x;
            const double value = x;
            channel.peak = std::max (channel.peak, std::abs (value));
            channel.sum += value;
            channel.sumOfSquares += value * value;

            // A run ends where the samples leave full scale or jump to the other extreme.
            const int side = x >= positiveFullScale ? 1 : x <= -1.0f ? -1 : 0;
            channel.clipped += side != 0 ? 1 : 0;
            channel.runs += side != 0 && side != channel.runSide ? 1 : 0;
            channel.runSide = side;
        }
    }

    for (int c = 0; c < channels; ++c)
        truePeaks[(size_t) c].Add (finite.data() + c, count, channels);

    loudness.Add (finite.data(), count);
    spectrum.Add (finite.data(), count);

    mono.assign ((size_t) count, 0.0f);
    for (size_t i = 0; i < finite.size(); ++i)
        mono[i / (size_t) channels] += finite[i] / (float) channels;
    tempo.Add (mono.data(), count);

    frames += count;
}

FileMeasurement::Figures FileMeasurement::Finish()
{
    Figures figures;
    figures.frames = frames;
    double samplePeak = 0.0, truePeak = 0.0;

    for (int c = 0; c < channels; ++c)
    {
        const auto& a = accumulators[(size_t) c];
        Channel channel;
        channel.clippedSamples = a.clipped;
        channel.clippedRuns = a.runs;
        channel.nonFiniteSamples = a.nonFinite;

        if (frames > 0)
        {
            const double rms = std::sqrt (a.sumOfSquares / (double) frames);
            channel.samplePeakDbfs = Db (a.peak);
            channel.rmsDbfs = Db (rms);
            channel.dcOffset = a.sum / (double) frames;

            if (rms > 0.0)
                channel.crestFactorDb = Db (a.peak / rms);

            channel.truePeakDbtp = Db (truePeaks[(size_t) c].Peak());
            truePeak = std::max (truePeak, truePeaks[(size_t) c].Peak());
        }

        samplePeak = std::max (samplePeak, a.peak);
        figures.channels.push_back (channel);
    }

    figures.samplePeakDbfs = Db (samplePeak);
    figures.truePeakDbtp = Db (truePeak);
    figures.integratedLufs = loudness.IntegratedLufs();
    figures.loudnessRangeLu = loudness.LoudnessRangeLu();

    if (frames > 0)
    {
        figures.maxMomentaryLufs = loudness.MaxMomentaryLufs();
        figures.maxShortTermLufs = loudness.MaxShortTermLufs();
    }

    spectrum.Finish();
    figures.strongest = spectrum.Strongest (lowestHz, highestHz);
    figures.tempo = tempo.Result();
    return figures;
}
