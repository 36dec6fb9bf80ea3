/*
 * Computes the magnitudes of the lowest bins of a windowed power-of-two frame from a few short
 * real transforms instead of one long one. Prepare sizes the short transforms, the work columns
 * and the per-bin twiddles, and must run before Magnitudes, which otherwise returns without
 * writing. Magnitudes gathers windowed columns in groups of up to sixteen, transforms each in
 * place and folds it into double-precision sums.
 */
#include "LowBinTransform.h"

#include "meter/FftPlans.h"

#include <algorithm>
#include <cmath>

LowBinTransform::LowBinTransform() = default;

LowBinTransform::~LowBinTransform() = default;

int LowBinTransform::ShortLength (int frameLength, int lastBin)
{
    int length = minimumShortLength;

    // Doubles until the short transform's non-negative half covers every wanted bin: for lastBin
    // 3000 the bound is 6002, so 4096 becomes 8192, and a 65536-point frame then splits into 8
    // columns.
    while (length < 2 * (lastBin + 1))
        length *= 2;

    return std::min (length, frameLength);
}

void LowBinTransform::Prepare (int order, int lastBin)
{
    const int n = 1 << order;
    const int m = ShortLength (n, lastBin);

    if (n == frameLength && lastBin + 1 == bins && m == shortLength)
        return;

    frameLength = n;
    shortLength = m;
    columns = n / m;
    bins = lastBin + 1;
    // Each column holds the 2 m floats of an in-place real-only transform, plus 16 floats of
    // padding.
    columnStride = 2 * m + 16;
    fft = FftPlans::Create ((int) std::lround (std::log2 ((double) m)));
    work.allocate ((size_t) columnsAtOnce * (size_t) columnStride, true);
    sumRe.assign ((size_t) bins, 0.0);
    sumIm.assign ((size_t) bins, 0.0);
    twiddleRe.resize ((size_t) bins);
    twiddleIm.resize ((size_t) bins);

    constexpr double twoPi = 6.283185307179586476925286766559;

    for (int k = 0; k < bins; ++k)
    {
        const double angle = -twoPi * (double) k / (double) n;
        twiddleRe[(size_t) k] = std::cos (angle);
        twiddleIm[(size_t) k] = std::sin (angle);
    }
}

// Columns firstColumn .. firstColumn + columnsAtOnce - 1, windowed, side by side.
void LowBinTransform::GatherColumns (const float* frame, const float* window, int firstColumn)
{
    const int group = std::min (columnsAtOnce, columns);

    // Rows lie a stride apart that the hardware's prefetcher does not follow.
    const size_t ahead = (size_t) prefetchRows * (size_t) columns;

    for (int m = 0; m < shortLength; ++m)
    {
        // Row m holds the samples l + L m for consecutive l, so each column l collects one
        // interleaved sequence.
        const size_t row = (size_t) m * (size_t) columns + (size_t) firstColumn;

        if (m + prefetchRows < shortLength)
        {
            __builtin_prefetch (frame + row + ahead);
            __builtin_prefetch (window + row + ahead);
        }

        for (int g = 0; g < group; ++g)
            Column (g)[m] = frame[row + (size_t) g] * window[row + (size_t) g];
    }
}

void LowBinTransform::Magnitudes (const float* frame, const float* window, float* magnitudes)
{
    if (fft == nullptr)
        return;

    std::fill (sumRe.begin(), sumRe.end(), 0.0);
    std::fill (sumIm.begin(), sumIm.end(), 0.0);
    // Both lengths are powers of two, so columns is too, and the groups tile it exactly, ending at
    // first 0.
    const int group = std::min (columnsAtOnce, columns);

    // Horner's rule from the last column down: sum = sum W^k + Y_l[k].
    for (int first = columns - group; first >= 0; first -= group)
    {
        GatherColumns (frame, window, first);

        for (int g = group - 1; g >= 0; --g)
        {
            float* column = Column (g);
            // Non-negative frequencies only: bin k lands as re, im at column[2k] and column[2k +
            // 1].
            fft->performRealOnlyForwardTransform (column, true);

            for (int k = 0; k < bins; ++k)
            {
                const double re = sumRe[(size_t) k], im = sumIm[(size_t) k];
                const double wr = twiddleRe[(size_t) k], wi = twiddleIm[(size_t) k];
                sumRe[(size_t) k] = (re * wr - im * wi) + (double) column[2 * k];
                sumIm[(size_t) k] = (re * wi + im * wr) + (double) column[2 * k + 1];
            }
        }
    }

    // Written only after every column has been read, so magnitudes may alias the frame.
    for (int k = 0; k < bins; ++k)
        magnitudes[k] =
            (float) std::sqrt (sumRe[(size_t) k] * sumRe[(size_t) k] + sumIm[(size_t) k] * sumIm[(size_t) k]);
}
