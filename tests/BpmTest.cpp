/*
 * Exercises the tempo view that ZeltoMeter owns. Init sizes its capture ring and transform buffer
 * by the rate. Samples reach the view through the engine's MeasureSample or the view's own
 * PushBlock. A frame handed over through the frameReady flag is then analysed into levels on a
 * logarithmic axis from minFrequency to maxFrequency. The helpers below map a frequency to a point
 * on that axis and back, and a second engine driven through TakeFrame and TransformFrame is the
 * full-transform reference for the pruned analysis.
 */
#include "Signals.h"
#include "meter/BpmCountView.h"
#include "meter/ZeltoMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
TEST (Tempo, RingSizesByRateClass)
{
    // Each rate class doubles the ring, from 2^18 samples at 30 kHz to 2^21 at 192 kHz, so at 48
    // kHz the 524288 samples cover about 10.9 s.
    const std::pair<float, int> cases[] { { 30000.0f, 262144 },
                                          { 44100.0f, 524288 },
                                          { 48000.0f, 524288 },
                                          { 96000.0f, 1048576 },
                                          { 192000.0f, 2097152 } };

    for (const auto& [rate, size] : cases)
    {
        ZeltoMeter engine;
        engine.Init (rate);
        auto& view = engine.bpmCountView;
        EXPECT_EQ (view.fftSize, size) << rate;
        EXPECT_EQ (view.fifo->buffer.getNumSamples(), size);
        EXPECT_EQ (view.fftBuffer->buffer.getNumSamples(), 2 * size);
        EXPECT_EQ (view.minFrequency, 1.0f);
        EXPECT_EQ (view.maxFrequency, 20.0f);
        EXPECT_EQ (view.holdFrames, 200);
    }
}

// A view that Init never configured must ignore captured samples, let AnalyseFrame do nothing but
// drop the flag, and paint nothing, so an early capture, analysis or paint leaves no trace.
TEST (Tempo, InertUntilConfigured)
{
    BpmCountView view;
    view.Capture (0.5f);
    EXPECT_EQ (view.fifoIndex, 0);

    view.frameReady = true;
    view.AnalyseFrame();
    EXPECT_FALSE (view.frameReady.load()) << "an analysis without buffers only releases the frame";

    view.setBounds (0, 0, 100, 100);
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    view.Draw (g);
    EXPECT_EQ (image.getPixelAt (50, 50).getAlpha(), 0);
}

// Finds the strongest display point within 5% either side of a frequency, mapping ln f linearly
// onto points 0 to 1199; on a 1 to 20 Hz axis, 2 Hz maps to point 277 and the scan covers points
// 257 to 297.
int LoudestNear (const BpmCountView& view, double frequency)
{
    const double lnMin = std::log (view.minFrequency), lnRange = std::log (view.maxFrequency) - lnMin;
    auto pointOf = [&] (double f) { return (int) std::lround ((std::log (f) - lnMin) / lnRange * 1199.0); };
    int best = pointOf (frequency * 0.95);
    for (int i = best; i <= pointOf (frequency * 1.05); ++i)
        if (view.levels[i] > view.levels[best])
            best = i;
    return best;
}

double FrequencyOf (const BpmCountView& view, int point)
{
    return view.minFrequency * std::pow (view.maxFrequency / view.minFrequency, point / 1199.0);
}

// At 120 BPM a click falls every 0.5 s, so the spectrum has lines at 2 Hz and its multiples; each
// must land within one bin (48000 / 524288 ≈ 0.092 Hz) of its frequency and stand over twice as
// high as the point 1 Hz above it.
TEST (Tempo, ClickTrackAt120BpmPeaksAtItsMultiples)
{
    ZeltoMeter engine;
    engine.analysisMode = 5;
    engine.Init (48000.0f);
    auto& view = engine.bpmCountView;

    // The extra 4800 samples (0.1 s) carry the ring past one full frame, so frameReady is set by
    // the end as the assertion below requires.
    const auto clicks = signals::ClickTrack (120.0, 48000.0, view.fftSize + 4800);
    for (const float x : clicks)
        engine.MeasureSample (x, x);

    ASSERT_TRUE (view.frameReady.load());
    view.frameReady = false;
    engine.MeasureSample (0.0f, 0.0f);
    view.AnalyseFrame();

    const double binWidth = 48000.0 / view.fftSize;

    for (const double harmonic : { 2.0, 4.0, 6.0 })
    {
        const int point = LoudestNear (view, harmonic);
        EXPECT_NEAR (FrequencyOf (view, point), harmonic, binWidth) << harmonic << " Hz";

        const int between = LoudestNear (view, harmonic + 1.0);
        EXPECT_GT (view.levels[point], 2.0f * view.levels[between])
            << "a line at " << harmonic << " Hz, not at " << harmonic + 1.0;
    }
}

// The analysis computes only the bins the display reads; against the whole transform it may
// differ by rounding alone.
TEST (Tempo, LowBinsMatchTheWholeTransform)
{
    const std::pair<const char*, std::vector<float> (*) (int, double)> signalsToTry[] {
        { "noise", [] (int n, double) { return signals::Noise (n + 1000, 99u); } },
        { "clicks", [] (int n, double rate) { return signals::ClickTrack (120.0, rate, n + 1000); } },
        { "silence", [] (int n, double) { return std::vector<float> ((size_t) n + 1000, 0.0f); } },
    };

    for (const float rate : { 30000.0f, 48000.0f, 192000.0f })
    {
        for (const auto& [name, make] : signalsToTry)
        {
            ZeltoMeter pruned, whole;

            for (auto* engine : { &pruned, &whole })
            {
                engine->analysisMode = 5;
                engine->Init (rate);
                auto& view = engine->bpmCountView;
                const auto mid = make (view.fftSize, rate);
                view.frameReady = true;
                // All but the last sample go in while frameReady is set, and the last one after it
                // is cleared, so both engines reach the same state before one analyses and the
                // other transforms in full.
                view.PushBlock (mid.data(), (int) mid.size() - 1);
                view.frameReady = false;
                view.PushBlock (mid.data() + mid.size() - 1, 1);
            }

            pruned.bpmCountView.AnalyseFrame();
            {
                auto& view = whole.bpmCountView;
                // The reference skips AnalyseFrame and runs TakeFrame and TransformFrame itself
                // under frameLock, giving the full transform that every point is compared against.
                const juce::ScopedLock lock (view.frameLock);
                view.TakeFrame();
                view.TransformFrame();
            }

            float largest = 0.0f, worst = 0.0f;
            for (int j = 0; j < BpmCountView::numPoints; ++j)
            {
                largest = std::max (largest, whole.bpmCountView.levels[j]);
                worst =
                    std::max (worst, std::abs (pruned.bpmCountView.levels[j] - whole.bpmCountView.levels[j]));
            }

            EXPECT_LE (worst, 1.0e-4f) << name << " at " << rate << " Hz";
            // Silence must give all-zero levels and the other signals some positive level, so an
            // analysis that outputs nothing cannot pass by matching an empty reference.
            EXPECT_EQ (largest > 0.0f, std::string (name) != "silence") << name << " at " << rate << " Hz";
        }
    }
}

// Each label is a frequency times 60: given 500, the 1 to 20 Hz axis yields 20 labels, from 66 BPM
// (1.1 Hz) to 1140 BPM (19 Hz); given 17, it yields none.
TEST (Tempo, AxisLabelsInBeatsPerMinute)
{
    std::vector<juce::String> labels;
    BpmCountView::ForEachAxisLabel (
        500, 1.0f, 20.0f, [&] (float, float, const juce::String& bpm, bool) { labels.push_back (bpm); });
    const std::vector<juce::String> expected { "66",  "72",  "84",  "96",  "108", "126", "144",
                                               "168", "180", "240", "300", "360", "420", "480",
                                               "540", "660", "720", "840", "960", "1140" };
    EXPECT_EQ (labels, expected);

    int narrow = 0;
    BpmCountView::ForEachAxisLabel (17, 1.0f, 20.0f,
                                    [&] (float, float, const juce::String&, bool) { ++narrow; });
    EXPECT_EQ (narrow, 0);
}
} // namespace
