// The report's tempo over a whole file: drum patterns of known tempo at the common rates, and the
// inputs that have no steady beat, which get no tempo and a reason. (scripts/tempo_eval.sh
// measures it on rendered songs; this keeps its basic promises in every build.)

#include "Signals.h"
#include "TempoEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** A drum pattern: a kick (a falling sine) on beats 1 and 3, a snare (noise) on 2 and 4, a hi-hat
    (short bright noise) on every eighth, for seconds at a tempo. */
std::vector<float> DrumPattern (double bpm, double rate, double seconds)
{
    std::vector<float> out ((size_t) (rate * seconds), 0.0f);
    const auto noise = signals::Noise ((int) out.size(), 77u);
    const double eighth = 30.0 / bpm * rate;

    for (int step = 0; step * eighth < (double) out.size(); ++step)
    {
        const auto start = (size_t) (step * eighth);
        const bool kick = step % 4 == 0, snare = step % 4 == 2;

        for (size_t i = 0; i < (size_t) (0.2 * rate) && start + i < out.size(); ++i)
        {
            const double t = (double) i / rate;
            float x = 0.15f * noise[start + i] * (float) std::exp (-t / 0.01);
            if (kick)
                x += 0.6f
                     * (float) (std::exp (-t / 0.08)
                                * std::sin (signals::twoPi
                                            * (50.0 * t + 60.0 * 0.02 * (1.0 - std::exp (-t / 0.02)))));
            if (snare)
                x += 0.4f * noise[(start + i * 7) % out.size()] * (float) std::exp (-t / 0.06);
            out[start + i] += x;
        }
    }

    return out;
}

TempoEstimator::Estimate Estimate (const std::vector<float>& signal, double rate)
{
    TempoEstimator estimator (rate);
    for (size_t i = 0; i < signal.size(); i += 4096)
        estimator.Add (signal.data() + i, (int) std::min<size_t> (4096, signal.size() - i));
    return estimator.Result();
}

TEST (Tempo, DrumPatternsAtTheCommonRates)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const double bpm : { 92.0, 120.0, 128.0, 140.0 })
        {
            const auto estimate = Estimate (DrumPattern (bpm, rate, 30.0), rate);
            ASSERT_TRUE (estimate.bpm.has_value()) << bpm << " BPM at " << rate << ": " << estimate.reason;
            EXPECT_NEAR (*estimate.bpm, bpm, 0.01 * bpm) << "at " << rate;
            EXPECT_GT (*estimate.confidence, 0.3) << bpm << " at " << rate;
        }
    }

    const auto clicks = signals::ClickTrack (100.0, 48000.0, 48000 * 20);
    const auto metronome = Estimate (clicks, 48000.0);
    ASSERT_TRUE (metronome.bpm.has_value()) << metronome.reason;
    EXPECT_NEAR (*metronome.bpm, 100.0, 0.5);
    EXPECT_GT (*metronome.confidence, 0.5) << "a metronome is as regular as a beat gets";
}

TEST (Tempo, NoSteadyBeatNoTempo)
{
    struct Case
    {
        const char* what;
        std::vector<float> signal;
        const char* reason;
    };

    auto randomHits = signals::Noise (48000 * 20, 5u);
    std::vector<float> irregular (randomHits.size(), 0.0f);
    // Hits at the moments of a random walk: no period repeats.
    for (double t = 0.1, step = 0.37; t < 19.5; step = 0.2 + std::fmod (step * 7.31, 0.9), t += step)
        for (int i = 0; i < 480; ++i)
            irregular[(size_t) (t * 48000) + (size_t) i] =
                randomHits[(size_t) i] * (float) std::exp (-i / 100.0);

    // Wind under a slow tremolo: every band wavers from one moment to the next, and swells and
    // fades 2.2 times a second, but nothing starts.
    auto wind = signals::Noise (48000 * 20, 9u);
    for (size_t i = 0; i < wind.size(); ++i)
        wind[i] *= (float) (0.3 * (1.0 + 0.5 * std::sin (signals::twoPi * 2.2 * (double) i / 48000.0)));

    const Case cases[] {
        { "silence", std::vector<float> (48000 * 20, 0.0f), "no onsets" },
        { "wind under a tremolo", wind, "no onsets" },
        { "a steady sine", signals::Sine (440.0, 48000.0, 48000 * 20, 0.5f), "no onsets" },
        { "hits at irregular moments", irregular, "no steady beat" },
        { "a short loop", DrumPattern (120.0, 48000.0, 5.0), "shorter than 8 seconds" },
    };

    for (const auto& c : cases)
    {
        const auto estimate = Estimate (c.signal, 48000.0);
        EXPECT_FALSE (estimate.bpm.has_value()) << c.what << ": " << *estimate.bpm;
        EXPECT_TRUE (estimate.reason.contains (c.reason)) << c.what << ": " << estimate.reason;
    }
}
} // namespace
