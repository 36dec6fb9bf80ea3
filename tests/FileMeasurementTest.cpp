// The offline report's file-wide figures on signals whose values are known: peaks, plain RMS, DC
// offset, crest factor, clipping, samples that are not numbers, the long-term spectrum's
// strongest frequency, and how channel layouts weigh and reduce channels.

#include "FileMeasurement.h"
#include "ChannelLayout.h"
#include "Signals.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>

namespace
{
/** Interleaves channels of equal length. */
std::vector<float> Interleave (const std::vector<std::vector<float>>& channels)
{
    std::vector<float> out;
    for (size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
            out.push_back (channel[i]);
    return out;
}

FileMeasurement::Figures Measure (const std::vector<std::vector<float>>& channels, double rate = 48000.0,
                                  float positiveFullScale = 1.0f)
{
    const auto layout = ChannelLayout::ForFile ((int) channels.size(), {});
    FileMeasurement measurement (layout, rate, positiveFullScale);
    const auto frames = Interleave (channels);

    // In uneven blocks, as a file is read.
    for (size_t done = 0, block = 1000; done < channels[0].size();
         done += block, block = block * 3 % 7919 + 1)
        measurement.Add (frames.data() + done * channels.size(),
                         (int) std::min (block, channels[0].size() - done));

    return measurement.Finish();
}

TEST (FileMeasurement, LevelsOfKnownSignals)
{
    const int n = 48000 * 4;
    auto sine = signals::Sine (997.0, 48000.0, n, 0.5f);
    auto offset = signals::Sine (997.0, 48000.0, n, 0.25f);
    for (auto& x : offset)
        x += 0.1f;

    const auto figures = Measure ({ sine, offset });
    ASSERT_EQ (figures.channels.size(), 2u);
    EXPECT_EQ (figures.frames, n);

    const auto& left = figures.channels[0];
    EXPECT_NEAR (*left.samplePeakDbfs, -6.02, 0.01);
    EXPECT_NEAR (*left.rmsDbfs, -9.03, 0.01) << "plain RMS: a sine reads 3.01 dB below its peak";
    EXPECT_NEAR (*left.crestFactorDb, 3.01, 0.01);
    EXPECT_NEAR (*left.dcOffset, 0.0, 1.0e-4);
    EXPECT_NEAR (*left.truePeakDbtp, -6.02, 0.05);

    const auto& right = figures.channels[1];
    EXPECT_NEAR (*right.dcOffset, 0.1, 1.0e-4);
    EXPECT_NEAR (*right.samplePeakDbfs, 20.0 * std::log10 (0.35), 0.01);
    EXPECT_NEAR (*right.rmsDbfs, 10.0 * std::log10 (0.25 * 0.25 / 2.0 + 0.01), 0.01);

    EXPECT_EQ (*figures.samplePeakDbfs, *left.samplePeakDbfs)
        << "the programme's peak is its loudest channel's";
    // Loudness sums the channels' mean squares; K-weighting keeps 1 kHz as it is and removes DC.
    EXPECT_NEAR (*figures.integratedLufs, 10.0 * std::log10 (0.5 * 0.5 / 2.0 + 0.25 * 0.25 / 2.0), 0.1);
}

TEST (FileMeasurement, FloatsAboveFullScaleAndClipping)
{
    // A 16-bit square wave between the format's extremes clips in runs; a float file may carry
    // samples above full scale, reported as they are.
    const float top = 32767.0f / 32768.0f;
    std::vector<float> square;
    for (int i = 0; i < 4800; ++i)
        square.push_back (i % 100 < 50 ? top : -1.0f);

    const auto clipped = Measure ({ square }, 48000.0, top);
    EXPECT_EQ (clipped.channels[0].clippedSamples, 4800);
    EXPECT_EQ (clipped.channels[0].clippedRuns, 96);

    std::vector<float> hot (4800, 0.0f);
    hot[100] = 2.0f;
    hot[101] = 2.0f;
    hot[3000] = -1.0f;
    const auto overs = Measure ({ hot });
    EXPECT_NEAR (*overs.channels[0].samplePeakDbfs, 6.02, 0.01);
    EXPECT_GE (*overs.channels[0].truePeakDbtp, *overs.channels[0].samplePeakDbfs);
    EXPECT_EQ (overs.channels[0].clippedSamples, 3);
    EXPECT_EQ (overs.channels[0].clippedRuns, 2);
}

TEST (FileMeasurement, NotANumberIsCountedAndMeasuredAsSilence)
{
    auto sine = signals::Sine (1000.0, 48000.0, 48000 * 5, 0.5f);
    const auto clean = Measure ({ sine, sine });

    sine[1000] = std::numeric_limits<float>::quiet_NaN();
    sine[2000] = std::numeric_limits<float>::infinity();
    sine[3000] = -std::numeric_limits<float>::infinity();
    const auto poisoned = Measure ({ sine, signals::Sine (1000.0, 48000.0, 48000 * 5, 0.5f) });

    EXPECT_EQ (poisoned.channels[0].nonFiniteSamples, 3);
    EXPECT_EQ (poisoned.channels[1].nonFiniteSamples, 0);

    for (const auto* value :
         { &poisoned.samplePeakDbfs, &poisoned.truePeakDbtp, &poisoned.integratedLufs,
           &poisoned.maxMomentaryLufs, &poisoned.maxShortTermLufs, &poisoned.channels[0].rmsDbfs })
        ASSERT_TRUE (value->has_value() && std::isfinite (**value));

    EXPECT_NEAR (*poisoned.integratedLufs, *clean.integratedLufs, 0.01);
    EXPECT_NEAR (*poisoned.channels[0].samplePeakDbfs, -6.02, 0.01);
    EXPECT_TRUE (poisoned.strongest.has_value());
}

TEST (FileMeasurement, SilenceAndNothingAreNone)
{
    for (const int length : { 0, 48000 })
    {
        const auto figures = Measure ({ std::vector<float> ((size_t) length, 0.0f) });
        const auto& channel = figures.channels[0];

        for (const auto* value :
             { &figures.samplePeakDbfs, &figures.truePeakDbtp, &figures.integratedLufs,
               &figures.loudnessRangeLu, &figures.maxMomentaryLufs, &figures.maxShortTermLufs,
               &channel.samplePeakDbfs, &channel.truePeakDbtp, &channel.rmsDbfs, &channel.crestFactorDb })
            EXPECT_FALSE (value->has_value()) << length << " samples";

        EXPECT_FALSE (figures.strongest.has_value());
        EXPECT_EQ (channel.dcOffset.has_value(), length > 0)
            << "silence has a DC offset of 0, nothing has none";
    }
}

TEST (FileMeasurement, StrongestFrequencyOfTheLongTermSpectrum)
{
    struct Case
    {
        double rate;
        double frequency;
        double quieterFrequency;
        int length;
    };

    // A louder low tone beside a quieter high one; between bins; on a short file.
    const Case cases[] { { 44100.0, 55.0, 5000.0, 44100 * 6 },
                         { 48000.0, 1234.56, 80.0, 48000 * 3 },
                         { 96000.0, 440.0, 12000.0, 96000 * 2 },
                         { 48000.0, 3000.0, 100.0, 2000 } };

    for (const auto& c : cases)
    {
        auto signal = signals::Sine (c.frequency, c.rate, c.length, 0.5f);
        const auto quieter = signals::Sine (c.quieterFrequency, c.rate, c.length, 0.1f);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] += quieter[i];

        const auto figures = Measure ({ signal, signal }, c.rate);
        ASSERT_TRUE (figures.strongest.has_value());
        EXPECT_NEAR (figures.strongest->frequencyHz, c.frequency, 0.5 + c.rate / c.length) << c.frequency;
        EXPECT_NEAR (figures.strongest->levelDb, -6.02, c.length > 10000 ? 0.3 : 1.5) << c.frequency;
    }

    // Outside 20 Hz to 20 kHz nothing counts, however strong.
    auto rumble = signals::Sine (8.0, 48000.0, 48000 * 4, 0.9f);
    const auto hum = signals::Sine (50.0, 48000.0, 48000 * 4, 0.01f);
    for (size_t i = 0; i < rumble.size(); ++i)
        rumble[i] += hum[i];
    EXPECT_NEAR (Measure ({ rumble }).strongest->frequencyHz, 50.0, 0.5);
}

TEST (ChannelLayout, RolesWeightsAndReduction)
{
    EXPECT_EQ (ChannelLayout::ForFile (1, {}).Describe(), "M");
    EXPECT_EQ (ChannelLayout::ForFile (2, { SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_CENTER }).Describe(), "L R")
        << "two channels are stereo, whatever a map says";
    EXPECT_EQ (ChannelLayout::ForFile (6, {}).Describe(), "L R C LFE Ls Rs");
    EXPECT_TRUE (ChannelLayout::ForFile (6, {}).assumed);

    // A 5.1 map that calls its surrounds "rear" gets them weighed as surrounds; 7.1 keeps its
    // back pair at the weight of the front.
    const auto fivePointOne = ChannelLayout::ForFile (
        6, { SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
             SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT });
    EXPECT_EQ (fivePointOne.Describe(), "L R C LFE Ls Rs");
    EXPECT_FALSE (fivePointOne.assumed);
    EXPECT_EQ (fivePointOne.LoudnessChannel (3), EBUR128_UNUSED);
    EXPECT_EQ (fivePointOne.LoudnessChannel (4), EBUR128_LEFT_SURROUND);

    const auto sevenPointOne = ChannelLayout::ForFile (8, {});
    EXPECT_EQ (sevenPointOne.Describe(), "L R C LFE Lb Rb Ls Rs");
    EXPECT_EQ (sevenPointOne.LoudnessChannel (4), EBUR128_Mp135);

    EXPECT_EQ (fivePointOne.DescribeReduction(),
               "Lo = L + 0.707 C + 0.707 Ls, Ro = R + 0.707 C + 0.707 Rs (LFE left out)");
    EXPECT_EQ (fivePointOne.EditorChannels(), 2);
    EXPECT_FLOAT_EQ (fivePointOne.EditorGain (2, 1), 0.70710678f);
    EXPECT_EQ (fivePointOne.EditorGain (3, 0), 0.0f);

    const auto mono = ChannelLayout::ForFile (1, {});
    EXPECT_EQ (mono.EditorChannels(), 1);
    EXPECT_EQ (mono.EditorGain (0, 0), 1.0f);
    EXPECT_EQ (ChannelLayout::Stereo().EditorGain (1, 0), 0.0f);
}
} // namespace
