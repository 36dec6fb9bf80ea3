#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

/** The magnitudes of the lowest bins of a long real transform, at a fraction of its cost.

    An n-point frame is split into L = n / M interleaved sequences x[l + L m] of M points. Each
    gets an M-point transform Y_l, and every wanted bin k < M / 2 is the sum over l of
    W^(k l) Y_l[k], with W = exp(-2 pi i / n), evaluated by Horner's rule in double precision from
    the last sequence down. The result differs from the full transform only by rounding.

    Threads: whichever thread owns the frame (the message thread, under the view's frameLock).
*/
class LowBinTransform
{
public:
    LowBinTransform();
    ~LowBinTransform();

    /** Prepares for frames of 2^order samples and bins 0 to lastBin; allocates only when either
        changes. */
    void Prepare (int order, int lastBin);

    /** Writes the magnitudes of bins 0 to lastBin of the frame, multiplied sample by sample by
        the window, into magnitudes (which may be the frame itself). */
    void Magnitudes (const float* frame, const float* window, float* magnitudes);

    /** The points of the short transforms for a frame and a last bin: a power of two with room
        for the bins below its half, and never above the frame. */
    static int ShortLength (int frameLength, int lastBin);

private:
    void GatherColumns (const float* frame, const float* window, int firstColumn);
    float* Column (int index) noexcept { return work.get() + (size_t) index * (size_t) columnStride; }

    /** Columns gathered in one pass over the frame: each row of the frame gives one cache line. */
    static constexpr int columnsAtOnce = 16;
    /** How far ahead the gather asks for the rows it will read. */
    static constexpr int prefetchRows = 16;
    /** Shorter transforms cost more in calls and in the twiddle pass than they save. */
    static constexpr int minimumShortLength = 4096;

    int frameLength = 0;
    int shortLength = 0;
    int columns = 0;
    int bins = 0;
    /** Floats from one gathered column to the next: padded by a cache line, so that the columns'
        rows do not all fall into the same cache set. */
    int columnStride = 0;
    std::unique_ptr<juce::dsp::FFT> fft;
    juce::HeapBlock<float> work;
    std::vector<double> sumRe, sumIm, twiddleRe, twiddleIm;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowBinTransform)
};
