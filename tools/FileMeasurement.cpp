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

FileMeasurement::FileMeasurement (const ChannelLayout& layout, double rate, float fullScale, bool keepSteps)
    : channels (layout.Channels())
    , sampleRate (rate)
    , positiveFullScale (fullScale)
    , keepSeries (keepSteps)
    , accumulators ((size_t) layout.Channels())
    , truePeaks ((size_t) layout.Channels(), TruePeakMeter (rate, keepSteps))
    , loudness (layout, rate)
    , spectrum (layout.Channels(), rate)
    , tempo (rate)
{
    // The steps are the loudness meter's, so that each step's loudness is that of its end.
    stepFrames = loudness.Valid() ? loudness.HopFrames() : std::max (1, (int) (rate / 10.0));
}

void FileMeasurement::Add (const float* interleaved, int count)
{
    while (count > 0)
    {
        const int slice = keepSeries ? std::min (count, stepFrames - framesInStep) : count;
        AddSlice (interleaved, slice);
        interleaved += (size_t) slice * (size_t) channels;
        count -= slice;

        if (keepSeries && (framesInStep += slice) == stepFrames)
            CloseStep();
    }
}

void FileMeasurement::CloseStep()
{
    step.seconds = (double) frames / sampleRate;
    step.momentaryLufs = framesInStep == stepFrames ? loudness.LastMomentaryLufs() : loudness.MomentaryLufs();
    step.shortTermLufs = framesInStep == stepFrames ? loudness.LastShortTermLufs() : loudness.ShortTermLufs();
    step.meanSquare /= (double) framesInStep * (double) channels;
    series.push_back (step);
    step = {};
    framesInStep = 0;
}

void FileMeasurement::AddSlice (const float* interleaved, int count)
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

            if (keepSeries)
            {
                step.samplePeak = std::max (step.samplePeak, std::abs (value));
                step.meanSquare += value * value;
            }

            // A run ends where the samples leave full scale or jump to the other extreme.
            const int side = x >= positiveFullScale ? 1 : x <= -1.0f ? -1 : 0;
            channel.clipped += side != 0 ? 1 : 0;
            channel.runs += side != 0 && side != channel.runSide ? 1 : 0;
            channel.runSide = side;
        }
    }

    for (int c = 0; c < channels; ++c)
    {
        truePeaks[(size_t) c].Add (finite.data() + c, count, channels);
        step.truePeak = std::max (step.truePeak, truePeaks[(size_t) c].RecentPeak());
    }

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
    if (keepSeries && framesInStep > 0)
        CloseStep();

    Figures figures;
    figures.series = std::move (series);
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
