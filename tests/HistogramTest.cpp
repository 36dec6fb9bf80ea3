/*
 * Checks the amplitude histogram end to end: which bin one sample lands in and with what weight,
 * that its precomputed bin table agrees with the formula, how fast a bin fills and decays, the
 * axis labels, and what it draws. Each test starts from a fresh histogram, because `Accumulate`
 * adds to bins and `Refresh` decays them. `Configure` clears both the bins and the held maxima, so
 * it must come before a run that expects empty bins. The drawing test goes through a `ZeltoMeter`
 * after `Init`, so the histogram has its real colours and bounds.
 */
#include "meter/AmplitudeHistogram.h"
#include "meter/ZeltoMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Returns the lowest bin with any weight, or -1 when every bin is zero. Each case fills exactly
// one bin, so this is the bin that sample landed in.
int FilledBin (const AmplitudeHistogram& histogram)
{
    for (int i = 0; i < AmplitudeHistogram::numBins; ++i)
        if (histogram.bins[i].load() != 0.0f)
            return i;
    return -1;
}

TEST (Histogram, BinsAndWeights)
{
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float mid;
        int bin;
        float weight;
    };

    // The bin follows the magnitude, so ±0.5 share bin 253. Weights are squares, so bin 0 gets
    // 0.96 squared, 0.9216. Values at or above full scale, and -inf, go to the last bin (319).
    const Case cases[] {
        { 0.5f, 253, std::pow (320.0f / 253.0f * 0.003f, 2.0f) },
        { -0.5f, 253, std::pow (320.0f / 253.0f * 0.003f, 2.0f) },
        { 2.0f, 319, std::pow (320.0f / 402.0f * 0.003f, 2.0f) },
        { 0.0f, 0, 0.9216f },
        { 1.0e-9f, 0, 0.9216f },
        { 1.0f, 319, 9.0566e-6f },
        { 0.001f, 32, std::pow (320.0f / 32.0f * 0.003f, 2.0f) },
        { -inf, 319, 0.0f },
    };

    for (const auto& c : cases)
    {
        AmplitudeHistogram histogram;
        histogram.Accumulate (c.mid);
        EXPECT_EQ (FilledBin (histogram), c.bin) << c.mid;
        // The tolerance is relative, plus a tiny absolute term, so the zero weight expected for
        // -inf still gets a nonzero margin.
        EXPECT_NEAR (histogram.bins[(size_t) c.bin].load(), c.weight, c.weight * 1e-4f + 1e-12f) << c.mid;
    }

    AmplitudeHistogram untouched;
    // Only this NaN case checks that nothing is accumulated, so it uses its own histogram.
    untouched.Accumulate (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (FilledBin (untouched), -1) << "a NaN has no bin";
}

// The table must give the formula's bin and weight for every magnitude below full scale. The
// test walks every 61st float of that range and every float within 64 of each threshold;
// ZELTO_EVERY_FLOAT=1 walks every float (about a billion, a minute or so).
TEST (Histogram, TheBinTableIsTheFormula)
{
    const auto& table = AmplitudeHistogram::table;
    const bool everyFloat = juce::SystemStats::getEnvironmentVariable ("ZELTO_EVERY_FLOAT", {}).isNotEmpty();
    auto bitsOf = [] (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    };
    long long mismatches = 0;

    // Rebuilds a float from a bit pattern, so consecutive patterns walk consecutive non-negative
    // floats in ascending order.
    auto check = [&] (std::uint32_t bits)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));

        // Skips anything not below the top threshold, which covers full scale and the patterns
        // just past it.
        if (! (x < table.thresholds[AmplitudeHistogram::numBins]))
            return;

        int bin = 0;
        float weight = 0.0f;
        ASSERT_TRUE (AmplitudeHistogram::FormulaBin (x, bin, weight));
        const int k = table.BinOf (x);

        if (k != bin || table.weights[k] != weight)
            if (++mismatches < 5)
                ADD_FAILURE() << x << ": table " << k << ", formula " << bin;
    };

    const std::uint32_t end = bitsOf (table.thresholds[AmplitudeHistogram::numBins]);

    for (std::uint32_t bits = 0; bits < end; bits += everyFloat ? 1 : 61)
        check (bits);

    // Checks 64 patterns below and 63 above each threshold, where an off-by-one between table and
    // formula would show.
    for (int k = 1; k <= AmplitudeHistogram::numBins; ++k)
        for (std::uint32_t d = 0; d < 128; ++d)
            check (bitsOf (table.thresholds[k]) - 64 + d);

    EXPECT_EQ (mismatches, 0);
    EXPECT_NEAR (table.thresholds[AmplitudeHistogram::numBins], 1.0047, 1e-4)
        << "full scale ends a little above 1";
}

TEST (Histogram, FullScaleTakesAbout110418SamplesToSaturate)
{
    AmplitudeHistogram histogram;
    int samples = 0;
    // The 200000 bound stops the loop if the bin never reaches 1.
    while (histogram.bins[319].load() < 1.0f && samples < 200000)
    {
        histogram.Accumulate (1.0f);
        ++samples;
    }

    EXPECT_NEAR (samples, 110418, 60);
    // One more full-scale sample after saturation must leave the bin exactly at 1.
    histogram.Accumulate (1.0f);
    EXPECT_EQ (histogram.bins[319].load(), 1.0f) << "bins are capped at 1";
}

TEST (Histogram, RefreshDecaysAndHoldsMaxima)
{
    AmplitudeHistogram histogram;
    histogram.Configure (1200);
    histogram.Accumulate (0.0f);
    histogram.Refresh();
    // One refresh multiplies the bin by 0.99, while the peak memory keeps the value from before
    // the decay.
    EXPECT_FLOAT_EQ (histogram.bins[0].load(), 0.9216f * 0.99f);
    EXPECT_FLOAT_EQ (histogram.peakMemory[0].peak, 0.9216f);

    for (int i = 0; i < 68; ++i)
        histogram.Refresh();
    // 0.99 to the 69th power is about 0.4998: the one earlier refresh plus these 68 halve the bin.
    EXPECT_NEAR (histogram.bins[0].load(), 0.9216f * 0.5f, 0.01f) << "halves in about 69 refreshes";
    EXPECT_FLOAT_EQ (histogram.peakMemory[0].peak, 0.9216f) << "the maximum is held";

    histogram.Configure (1200);
    EXPECT_EQ (histogram.bins[0].load(), 0.0f) << "a configuration empties the histogram";
    // The held maximum only reads zero after a refresh following `Configure`.
    histogram.Refresh();
    EXPECT_EQ (histogram.peakMemory[0].peak, 0.0f) << "and its held maxima";
}

TEST (Histogram, AxisLabels)
{
    std::vector<std::string> labels;
    std::vector<bool> rows;
    float step = 0.0f;
    AmplitudeHistogram::ForEachAxisLabel (300,
                                          [&] (float, float s, const char* text, bool upper)
                                          {
                                              labels.push_back (text);
                                              rows.push_back (upper);
                                              step = s;
                                          });

    ASSERT_EQ (labels.size(), 13u);
    // 300 pixels shared by 13 labels gives a step of about 23.08.
    EXPECT_NEAR (step, 23.08f, 0.01f);
    EXPECT_EQ (labels.front(), "-85 dB");
    EXPECT_EQ (labels.back(), "-1.0 dB");
    // Labels alternate between the lower and upper rows, starting with the lower.
    EXPECT_EQ (rows[0], false);
    EXPECT_EQ (rows[1], true);

    int narrow = 0;
    // At 17 pixels wide no label fits, so the callback is never called.
    AmplitudeHistogram::ForEachAxisLabel (17, [&] (float, float, const char*, bool) { ++narrow; });
    EXPECT_EQ (narrow, 0);
}

TEST (Histogram, DrawsMaximaCurrentAndAxis)
{
    ZeltoMeter engine;
    engine.Init (48000.0f);
    auto& histogram = engine.amplitudeHistogram;
    histogram.setBounds (5, 5, 588, 415);

    for (int i = 0; i < AmplitudeHistogram::numBins; ++i)
        histogram.bins[i].store (i < 160 ? 0.125f : 0.0f);
    // This refresh stores the first 160 bins as held maxima. Afterwards only the first 80 are
    // current, so x=250 shows maxima alone and x=450 shows nothing.
    histogram.Refresh();
    for (int i = 0; i < AmplitudeHistogram::numBins; ++i)
        histogram.bins[i].store (i < 80 ? 0.125f : 0.0f);

    juce::Image image (juce::Image::ARGB, 600, 430, true);
    juce::Graphics g (image);
    histogram.Draw (g);

    // 0.125 is drawn at half the height: the vertical scale is a cube root too.
    const int halfRow = 6 + 413 / 2;
    EXPECT_EQ (image.getPixelAt (100, halfRow + 5).getARGB(), 0xff609000u);
    EXPECT_EQ (image.getPixelAt (100, halfRow - 5).getARGB(), 0xff000000u);
    EXPECT_EQ (image.getPixelAt (250, halfRow + 5).getARGB(), 0xff003020u)
        << "held maxima beyond the current bins";
    EXPECT_EQ (image.getPixelAt (450, halfRow + 5).getARGB(), 0xff000000u);
}
} // namespace
