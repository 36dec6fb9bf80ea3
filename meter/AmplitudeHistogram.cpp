/*
 * Builds the shared bin table once, when the library loads, from the formula itself. The
 * histogram's three tasks share it. Configure empties the bins and asks for a peak reset. Refresh
 * carries out that reset first, then feeds each bin to its peak hold and lets it decay. Draw
 * paints the held peaks beneath the current bins, with a dB axis.
 */
#include "AmplitudeHistogram.h"

#include "meter/ViewPainter.h"

namespace
{
float FromBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

std::uint32_t Bits (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

int FormulaBinOf (float magnitude)
{
    int bin = 0;
    float weight = 0.0f;
    AmplitudeHistogram::FormulaBin (magnitude, bin, weight);

    // Beyond full scale the formula's bin is 319 but its rounded value keeps growing.
    return std::pow (magnitude, 0.33333334f) * 319.0f >= 319.5f ? AmplitudeHistogram::numBins : bin;
}

// The smallest non-negative float whose bin is at least k (by bisection over the float bits,
// which are ordered like the values for non-negative floats).
float SmallestOfBin (int k)
{
    // The search ends at 2.0f, whose formula value pow(2, 1/3) * 319 ≈ 402 rounds past 319.5, so
    // every k up to numBins finds its threshold within the range.
    std::uint32_t low = 0, high = Bits (2.0f);

    while (low < high)
    {
        const std::uint32_t middle = low + (high - low) / 2;

        if (FormulaBinOf (FromBits (middle)) >= k)
            high = middle;
        else
            low = middle + 1;
    }

    return FromBits (low);
}
} // namespace

const AmplitudeHistogram::BinTable AmplitudeHistogram::table;

AmplitudeHistogram::BinTable::BinTable()
{
    // Bin 0 starts at zero, since the formula rounds tiny magnitudes to bin 0.
    thresholds[0] = 0.0f;

    for (int k = 1; k <= numBins; ++k)
        thresholds[k] = SmallestOfBin (k);

    // The weight depends only on the rounded bin, so the weight at a bin's smallest magnitude
    // holds for all of it.
    for (int k = 0; k < numBins; ++k)
    {
        int bin = 0;
        FormulaBin (thresholds[k], bin, weights[k]);
    }

    // For each bucket, find the last bin whose threshold its smallest float reaches, with a linear
    // scan that runs only at load.
    for (std::uint32_t i = 0; i < numBuckets; ++i)
    {
        const float smallest = FromBits ((firstBucket + i) << bucketShift);
        int k = 0;

        while (k < numBins - 1 && smallest >= thresholds[k + 1])
            ++k;

        guesses[i] = (std::uint16_t) k;
    }
}

AmplitudeHistogram::AmplitudeHistogram() = default;

AmplitudeHistogram::~AmplitudeHistogram() = default;

void AmplitudeHistogram::Configure (int hold)
{
    holdFrames.store (hold);

    for (auto& bin : bins)
        bin.store (0.0f, std::memory_order_relaxed);

    // Released so that Refresh's acquiring exchange sees the emptied bins along with the request.
    peakResetPending.store (true, std::memory_order_release);
}

void AmplitudeHistogram::Refresh()
{
    if (peakResetPending.exchange (false, std::memory_order_acquire))
        for (auto& point : peakMemory)
            point.Reset();

    const int hold = holdFrames.load (std::memory_order_relaxed);

    for (int i = 0; i < numBins; ++i)
    {
        const float value = bins[i].load (std::memory_order_relaxed);
        peakMemory[i].Update (value, hold);
        bins[i].store (value * 0.99f, std::memory_order_relaxed);
    }
}

void AmplitudeHistogram::Draw (juce::Graphics& g)
{
    const auto bounds = getBounds();
    ViewPainter::PaintBackground (g, bounds);

    auto y = [bounds] (float value) { return CurveY (value, bounds); };

    // Drawn first, so the current bins are painted over the held maxima.
    ViewPainter::FillCurve (
        g, bounds, numBins, juce::Colour (0xff003020), [this] (int i) { return peakMemory[i].peak; }, y);
    ViewPainter::FillCurve (
        g, bounds, numBins, juce::Colour (0xff609000),
        [this] (int i) { return bins[i].load (std::memory_order_relaxed); }, y);

    g.setFont (juce::Font ("Arial", 9.46f, juce::Font::bold));
    ForEachAxisLabel (
        bounds.getWidth(), [&] (float position, float step, const char* text, bool upper)
        { ViewPainter::DrawTick (g, bounds, position, step, upper ? 18.92f : 9.46f, 37.84f, 9, text); });
}
