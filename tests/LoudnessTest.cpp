// Loudness and true peak against the published minimum requirements of EBU Mode meters (EBU Tech
// 3341) and of loudness range (EBU Tech 3342), with the tolerances those documents give: ±0.1 LU
// for loudness, +0.2/-0.4 dB for true peak, ±1 LU for loudness range. The test signals are made
// here from their definitions: 1 kHz sines at stated levels and durations, sines at fractions of
// the rate with stated phases.

#include "ChannelLayout.h"
#include "Emulation.h"
#include "LoudnessMeter.h"
#include "TruePeakMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793, twoPi = 2.0 * pi;

struct Segment
{
    double dbfs; // the sine's peak level; below -200 is silence
    double seconds;
};

/** Interleaved frames: a 1 kHz sine through the segments, the same in every channel, with each
    channel's own level offset. */
std::vector<float> Tone (const std::vector<Segment>& segments, double rate,
                         const std::vector<double>& channelDb = { 0.0, 0.0 })
{
    const size_t channels = channelDb.size();
    std::vector<float> out;
    long long n = 0;

    for (const auto& segment : segments)
    {
        const auto length = (long long) std::llround (segment.seconds * rate);

        for (long long i = 0; i < length; ++i, ++n)
        {
            const double sine = std::sin (twoPi * 1000.0 * (double) n / rate);

            for (size_t c = 0; c < channels; ++c)
                out.push_back (segment.dbfs < -200.0
                                   ? 0.0f
                                   : (float) (std::pow (10.0, (segment.dbfs + channelDb[c]) / 20.0) * sine));
        }
    }

    return out;
}

std::unique_ptr<LoudnessMeter> Measure (const std::vector<float>& frames, double rate,
                                        const ChannelLayout& layout)
{
    auto meter = std::make_unique<LoudnessMeter> (layout, rate);
    meter->Add (frames.data(), (int) (frames.size() / (size_t) layout.Channels()));
    return meter;
}

struct IntegratedCase
{
    const char* what;
    std::vector<Segment> segments;
    double lufs;
};

TEST (Tech3341, IntegratedLoudnessAndGating)
{
    const IntegratedCase cases[] {
        { "case 1: -23 dBFS for 20 s", { { -23, 20 } }, -23.0 },
        { "case 2: -33 dBFS for 20 s", { { -33, 20 } }, -33.0 },
        { "case 3: relative gate", { { -36, 10 }, { -23, 60 }, { -36, 10 } }, -23.0 },
        { "case 4: absolute and relative gates",
          { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } },
          -23.0 },
        { "case 5: louder middle", { { -26, 20 }, { -20, 20.1 }, { -26, 20 } }, -23.0 },
    };

    // Emulated, each rate's cases take half a minute or more: the other rates run natively.
    const auto rates = emulatedProcessor ? std::vector<double> { 48000.0 }
                                         : std::vector<double> { 48000.0, 44100.0, 96000.0 };

    for (const double rate : rates)
    {
        for (const auto& c : cases)
        {
            const auto meter = Measure (Tone (c.segments, rate), rate, ChannelLayout::Stereo());
            ASSERT_TRUE (meter->IntegratedLufs().has_value()) << c.what;
            EXPECT_NEAR (*meter->IntegratedLufs(), c.lufs, 0.1) << c.what << " at " << rate;
        }
    }

    // Cases 1 and 2 are steady: momentary and short-term loudness read the same.
    for (const double level : { -23.0, -33.0 })
    {
        const auto meter = Measure (Tone ({ { level, 20 } }, 48000.0), 48000.0, ChannelLayout::Stereo());
        EXPECT_NEAR (*meter->MaxMomentaryLufs(), level, 0.1);
        EXPECT_NEAR (*meter->MaxShortTermLufs(), level, 0.1);
        EXPECT_NEAR (*meter->MomentaryLufs(), level, 0.1);
        EXPECT_NEAR (*meter->ShortTermLufs(), level, 0.1);
    }
}

TEST (Tech3341, FiveChannelsWeighedAsBs1770Says)
{
    // Case 6: L and R at -28, C at -24, Ls and Rs at -30 dBFS; the surrounds count 1.41 times.
    const std::vector<double> levels { -28, -28, -24, -30, -30 };
    const auto fiveChannels = ChannelLayout::ForFile (5, {});
    auto meter = Measure (Tone ({ { 0, 20 } }, 48000.0, levels), 48000.0, fiveChannels);
    EXPECT_NEAR (*meter->IntegratedLufs(), -23.0, 0.1);

    // The same with a silent LFE channel in fourth place, as a 5.1 file carries it.
    const std::vector<double> withLfe { -28, -28, -24, -400, -30, -30 };
    meter = Measure (Tone ({ { 0, 20 } }, 48000.0, withLfe), 48000.0, ChannelLayout::ForFile (6, {}));
    EXPECT_NEAR (*meter->IntegratedLufs(), -23.0, 0.1);
}

/** Reads the meter every 100 ms while the frames go in. */
template <typename Read>
std::vector<double> Every100ms (const std::vector<float>& frames, double rate, Read read)
{
    LoudnessMeter meter (ChannelLayout::Stereo(), rate);
    const int hop = (int) (rate / 10.0);
    std::vector<double> readings;

    for (size_t start = 0; start + (size_t) hop * 2 <= frames.size(); start += (size_t) hop * 2)
    {
        meter.Add (frames.data() + start, hop);
        readings.push_back (read (meter).value_or (-1000.0));
    }

    return readings;
}

TEST (Tech3341, ShortTermAndMomentaryFollowTheirWindows)
{
    const double rate = 48000.0;

    // Case 9: 1.34 s at -20 and 1.66 s at -30 dBFS in turn; every 3 s window holds one of each.
    std::vector<Segment> shortTermPattern;
    for (int i = 0; i < 20; ++i)
        shortTermPattern.insert (shortTermPattern.end(), { { -20, 1.34 }, { -30, 1.66 } });

    const auto shortTerm =
        Every100ms (Tone (shortTermPattern, rate), rate, [] (auto& m) { return m.ShortTermLufs(); });
    for (size_t i = 30; i < shortTerm.size(); ++i)
        EXPECT_NEAR (shortTerm[i], -23.0, 0.1)
            << "short-term loudness at " << (double) (i + 1) / 10.0 << " s";

    // Case 12: 0.18 s at -20 and 0.22 s at -30 dBFS in turn; every 400 ms window holds one of each.
    std::vector<Segment> momentaryPattern;
    for (int i = 0; i < 50; ++i)
        momentaryPattern.insert (momentaryPattern.end(), { { -20, 0.18 }, { -30, 0.22 } });

    const auto momentary =
        Every100ms (Tone (momentaryPattern, rate), rate, [] (auto& m) { return m.MomentaryLufs(); });
    for (size_t i = 10; i < momentary.size(); ++i)
        EXPECT_NEAR (momentary[i], -23.0, 0.1) << "momentary loudness at " << (double) (i + 1) / 10.0 << " s";
}

TEST (Tech3341, MaximaOfBurstsWhereverTheyStart)
{
    // A meter that updates every 100 ms must catch the maximum of a burst 100 ms longer than its
    // window, wherever the burst starts: twenty start offsets, and twenty levels from -38 to -19.
    const double rate = 48000.0;

    for (const bool shortTerm : { true, false })
    {
        const double window = shortTerm ? 3.0 : 0.4;
        const auto maximum = [&] (double level, double offset)
        {
            const auto meter =
                Measure (Tone ({ { -400, 1.0 + offset }, { level, window + 0.1 }, { -400, 1.0 } }, rate),
                         rate, ChannelLayout::Stereo());
            return shortTerm ? *meter->MaxShortTermLufs() : *meter->MaxMomentaryLufs();
        };

        for (int k = 0; k < 20; ++k)
            EXPECT_NEAR (maximum (-23.0, 0.005 * k), -23.0, 0.1)
                << (shortTerm ? "short-term" : "momentary") << ", offset " << k;

        for (int level = -38; level <= -19; ++level)
            EXPECT_NEAR (maximum (level, 0.037), level, 0.1)
                << (shortTerm ? "short-term" : "momentary") << " at " << level;
    }
}

/** Interleaved stereo: a sine at rate / divisor, amplitude and phase in degrees. It fades in
    over 10 ms: a sine that starts with a step would be measured with the step's overshoot. */
std::vector<float> RateFractionSine (int divisor, double amplitude, double degrees, double rate)
{
    std::vector<float> out;
    const int fade = (int) (rate / 100.0);

    for (int i = 0; i < (int) rate; ++i)
    {
        const double gain = i < fade ? 0.5 - 0.5 * std::cos (pi * i / fade) : 1.0;
        const auto x = (float) (gain * amplitude * std::sin (twoPi * i / divisor + degrees * twoPi / 360.0));
        out.insert (out.end(), { x, x });
    }
    return out;
}

/** Interleaved stereo: a band-limited pulse of peak 1 every 100 ms, its peak a quarter sample
    times quarters after a sample. */
std::vector<float> PulsesBetweenSamples (int quarters, double rate)
{
    std::vector<float> out ((size_t) rate * 2, 0.0f);
    const int halfLength = 48;

    for (int centre = 100; centre + halfLength < (int) rate; centre += (int) (rate / 10.0))
    {
        for (int i = -halfLength; i <= halfLength; ++i)
        {
            const double t = i - quarters / 4.0;
            const double sinc = t == 0.0 ? 1.0 : std::sin (0.8 * pi * t) / (0.8 * pi * t);
            const double window = 0.5 + 0.5 * std::cos (pi * t / (halfLength + 1));
            out[(size_t) (centre + i) * 2] = out[(size_t) (centre + i) * 2 + 1] = (float) (sinc * window);
        }
    }

    return out;
}

TEST (Tech3341, TruePeak)
{
    const double rate = 48000.0;
    struct Case
    {
        const char* what;
        std::vector<float> frames;
        double dbtp;
    };

    const Case cases[] {
        { "case 15: rate/4, 0.5, 0 degrees", RateFractionSine (4, 0.5, 0.0, rate), -6.0 },
        { "case 16: rate/4, 0.5, 45 degrees", RateFractionSine (4, 0.5, 45.0, rate), -6.0 },
        { "case 17: rate/6, 0.5, 60 degrees", RateFractionSine (6, 0.5, 60.0, rate), -6.0 },
        { "case 18: rate/8, 0.5, 67.5 degrees", RateFractionSine (8, 0.5, 67.5, rate), -6.0 },
        { "case 19: rate/4, 1.41, 45 degrees", RateFractionSine (4, 1.41, 45.0, rate), 3.0 },
        { "pulse on a sample", PulsesBetweenSamples (0, rate), 0.0 },
        { "pulse a quarter sample later", PulsesBetweenSamples (1, rate), 0.0 },
        { "pulse half a sample later", PulsesBetweenSamples (2, rate), 0.0 },
        { "pulse three quarters later", PulsesBetweenSamples (3, rate), 0.0 },
    };

    for (const auto& c : cases)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            TruePeakMeter meter (rate);
            meter.Add (c.frames.data() + channel, (int) c.frames.size() / 2, 2);
            const double dbtp = 20.0 * std::log10 (meter.Peak());
            EXPECT_GE (dbtp, c.dbtp - 0.4) << c.what;
            EXPECT_LE (dbtp, c.dbtp + 0.2) << c.what;
        }
    }

    // The pulses between samples are the point: their samples stay well below their true peak.
    const auto halfway = PulsesBetweenSamples (2, rate);
    EXPECT_LT (*std::max_element (halfway.begin(), halfway.end()), 0.8f);
}

TEST (Tech3342, LoudnessRange)
{
    const IntegratedCase cases[] {
        { "case 1", { { -20, 20 }, { -30, 20 } }, 10.0 },
        { "case 2", { { -20, 20 }, { -15, 20 } }, 5.0 },
        { "case 3", { { -40, 20 }, { -20, 20 } }, 20.0 },
        { "case 4", { { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } }, 15.0 },
    };

    for (const auto& c : cases)
    {
        const auto meter = Measure (Tone (c.segments, 48000.0), 48000.0, ChannelLayout::Stereo());
        ASSERT_TRUE (meter->LoudnessRangeLu().has_value()) << c.what;
        EXPECT_NEAR (*meter->LoudnessRangeLu(), c.lufs, 1.0) << c.what;
    }
}

TEST (Loudness, UndefinedIsNone)
{
    const auto silence = Measure (std::vector<float> (96000 * 2, 0.0f), 48000.0, ChannelLayout::Stereo());
    EXPECT_FALSE (silence->IntegratedLufs().has_value());
    EXPECT_FALSE (silence->LoudnessRangeLu().has_value());
    EXPECT_FALSE (silence->MaxMomentaryLufs().has_value());
    EXPECT_FALSE (silence->MaxShortTermLufs().has_value());

    // Below the absolute gate nothing has a loudness, not even its loudest window.
    const auto whisper = Measure (Tone ({ { -80, 5 } }, 48000.0), 48000.0, ChannelLayout::Stereo());
    EXPECT_FALSE (whisper->IntegratedLufs().has_value());
    EXPECT_FALSE (whisper->MaxMomentaryLufs().has_value());
    EXPECT_FALSE (whisper->MaxShortTermLufs().has_value());

    // Shorter than one short-term window: no loudness range.
    const auto blip = Measure (Tone ({ { -20, 2 } }, 48000.0), 48000.0, ChannelLayout::Stereo());
    EXPECT_TRUE (blip->IntegratedLufs().has_value());
    EXPECT_FALSE (blip->LoudnessRangeLu().has_value());

    EXPECT_FALSE (LoudnessMeter (ChannelLayout::Stereo(), 8.0).Valid()) << "a rate libebur128 refuses";
}

TEST (Loudness, WindowsOfSilenceBetweenTonesAreNone)
{
    // 5 s at -20 dBFS, 5 s of digital silence, 5 s at -20 dBFS: the filters' decaying tail must
    // not read as -250 LUFS or lower once the windows hold only silence.
    const double rate = 48000.0;
    const auto frames = Tone ({ { -20, 5 }, { -300, 5 }, { -20, 5 } }, rate);
    const auto read = [&] (double windowSeconds, auto reading, const char* what)
    {
        const auto readings = Every100ms (frames, rate, reading);
        ASSERT_EQ (readings.size(), 150u);

        for (size_t i = 0; i < readings.size(); ++i)
        {
            const double seconds = (double) (i + 1) / 10.0;
            const bool silent = seconds >= 5.0 + windowSeconds + 0.05 && seconds < 10.0;
            const bool tone = (seconds >= windowSeconds && seconds <= 5.0) || seconds >= 10.0 + windowSeconds;

            if (silent)
                EXPECT_EQ (readings[i], -1000.0) << what << " loudness at " << seconds << " s";
            else if (tone)
                EXPECT_NEAR (readings[i], -20.0, 0.1) << what << " loudness at " << seconds << " s";
            else
                EXPECT_TRUE (readings[i] == -1000.0 || readings[i] >= -70.0)
                    << what << " loudness at " << seconds << " s: " << readings[i];
        }
    };

    read (
        0.4, [] (auto& m) { return m.MomentaryLufs(); }, "momentary");
    read (
        3.0, [] (auto& m) { return m.ShortTermLufs(); }, "short-term");
}
} // namespace
