#pragma once

#include "meter/PeakMemory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

/** How often each instantaneous amplitude of the mid signal occurs: 320 bins on a cube-root
    scale from silence to full scale, each decaying at every refresh, with a held maximum.

    Threads: Accumulate [audio thread]; Configure [the thread configuring the engine];
    Refresh and Draw [message thread]. The bins are single floats shared without a lock; an
    addition that falls between the refresh's read and write of a bin is lost, which the display
    tolerates. The peak slots belong to the message thread: a configuration only asks for their
    reset, which the next refresh carries out first.
*/
class AmplitudeHistogram : public juce::Component
{
public:
    static constexpr int numBins = 320;

    AmplitudeHistogram();
    ~AmplitudeHistogram() override;

    /** Adds one sample's weight to its bin. */
    void Accumulate (float mid) noexcept
    {
        const float magnitude = std::abs (mid);

        // Up to full scale the bin comes from the table; beyond it (and for NaN) from the
        // formula itself.
        if (! (magnitude < table.thresholds[numBins]))
        {
            AccumulateBeyondFullScale (magnitude);
            return;
        }

        const int k = table.BinOf (magnitude);
        Add (k, table.weights[k]);
    }

    /** The bin and weight as the formula gives them, for any magnitude; false for NaN. */
    static bool FormulaBin (float magnitude, int& bin, float& weight) noexcept
    {
        const float v = std::pow (magnitude, 0.33333334f) * 319.0f;

        // A NaN has no bin; amplitudes beyond the top bin all count there.
        if (std::isnan (v))
            return false;

        const float k = std::round (std::min (v, 1.0e6f));
        const float scaled = 320.0f / std::max (k, 1.0f) * 0.003f;
        weight = scaled * scaled;
        bin = (int) std::min (k, 319.0f);
        return true;
    }

    /** Empties the bins, sets the hold length and asks for the peak slots to be reset. */
    void Configure (int hold);

    /** Feeds every bin to its peak hold, then lets it decay by 1 %. */
    void Refresh();

    /** Draws the held maxima, the current bins and the dB axis at the component's bounds. */
    void Draw (juce::Graphics& g);

    /** Where Draw puts a bin's value in a view of these bounds: on a cube-root scale, 0 at the
        inner bottom, 1 at the inner top. */
    static float CurveY (float value, juce::Rectangle<int> bounds)
    {
        const float inner = (float) (bounds.getHeight() - 2);
        const float top = (float) (bounds.getY() + 1);
        return std::pow (value, 0.333333f) * -inner + inner + top;
    }

    /** Calls fn (position, step, text, upperRow) for every label of the axis at a width. */
    template <typename Fn>
    static void ForEachAxisLabel (int width, Fn&& fn);

    std::atomic<int> holdFrames { 100 };
    std::atomic<float> bins[numBins] {};
    PeakMemory<4> peakMemory[numBins];

    /** The bins of the amplitudes below full scale without the power function: the smallest
        magnitude of each bin, found from the formula itself when the library loads, and each
        bin's weight. Exactly what the formula gives, wherever the platform's powf is monotonic,
        which it is (checked for every float below full scale). */
    struct BinTable
    {
        BinTable();

        int BinOf (float magnitude) const noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &magnitude, sizeof (bits));
            const std::uint32_t bucket = bits >> bucketShift;
            const int k = bucket < firstBucket ? 0 : guesses[bucket - firstBucket];

            // A bucket spans less than one bin (a cube root changes by a third of its value's
            // 1/128), so at most one threshold lies above its smallest magnitude.
            return k + (magnitude >= thresholds[k + 1] ? 1 : 0);
        }

        static constexpr int bucketShift = 16;
        static constexpr std::uint32_t firstBucket = 96u << 7;
        static constexpr std::uint32_t numBuckets = (128u << 7) - firstBucket;

        /** thresholds[k]: the smallest magnitude in bin k; thresholds[320]: full scale's end. */
        float thresholds[numBins + 1];
        float weights[numBins];
        /** The bin of each bucket's smallest magnitude (sign, exponent and seven bits). */
        std::uint16_t guesses[numBuckets];
    };

    static const BinTable table;

private:
    void Add (int k, float weight) noexcept
    {
        auto& bin = bins[(size_t) k];
        bin.store (std::min (bin.load (std::memory_order_relaxed) + weight, 1.0f), std::memory_order_relaxed);
    }

    void AccumulateBeyondFullScale (float magnitude) noexcept
    {
        int k = 0;
        float weight = 0.0f;

        if (FormulaBin (magnitude, k, weight))
            Add (k, weight);
    }

    std::atomic<bool> peakResetPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmplitudeHistogram)
};

template <typename Fn>
void AmplitudeHistogram::ForEachAxisLabel (int width, Fn&& fn)
{
    const float w = (float) width;

    if (w - 5.75f < 11.5f)
        return;

    const float n = std::round (w / 23.0f);
    const float step = w / n;
    bool upper = false;

    for (float position = 11.5f; position <= w - 5.75f; position += step)
    {
        // The position's amplitude is (S / W)^3: the axis is a cube-root scale too.
        const double dB = 20.0 * std::log10 ((double) std::pow (position / w, 3.0f));
        char text[32];
        std::snprintf (text, sizeof (text), std::abs (dB) < 8.0 ? "%+.1f dB" : "%+.0f dB", dB);
        fn (position, step, text, upper);
        upper = ! upper;
    }
}
