#include "TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double kaiserBeta = 9.0;
constexpr double cutoff = 0.97; // of the Nyquist frequency

/** The zeroth-order modified Bessel function of the first kind, for the Kaiser window. */
double BesselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}
} // namespace

TruePeakMeter::TruePeakMeter (double sampleRate, bool measureEveryCall)
    : factor (sampleRate < 96000.0    ? 4
              : sampleRate < 192000.0 ? 2
                                      : 1)
    , coefficients ((size_t) (factor * taps), 0.0f)
    , window ((size_t) taps - 1, 0.0f)
    , everyCall (measureEveryCall)
{
    // Coefficient k of phase p weighs the sample k periods before the newest one, for the point p /
    // factor of a period after the sample taps / 2 - 1 periods before the newest.
    for (int p = 1; p < factor; ++p)
    {
        float* phase = coefficients.data() + p * taps;
        double sum = 0.0, magnitude = 0.0;

        for (int k = 0; k < taps; ++k)
        {
            const double t = (taps / 2 - 1 - k) + (double) p / factor;
            const double sinc = std::sin (pi * cutoff * t) / (pi * t);
            const double w = t / (taps / 2.0);
            phase[k] = (float) (sinc * BesselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - w * w)))
                                / BesselI0 (kaiserBeta));
            sum += phase[k];
        }

        // Unity gain at 0 Hz in every phase.
        for (int k = 0; k < taps; ++k)
        {
            phase[k] = (float) (phase[k] / sum);
            magnitude += std::abs (phase[k]);
        }

        largestGain = std::max (largestGain, magnitude);
    }
}

void TruePeakMeter::Add (const float* samples, int count, int stride)
{
    window.resize ((size_t) (taps - 1 + count));

    float largest = 0.0f;
    for (int i = 0; i < taps - 1; ++i)
        largest = std::max (largest, std::abs (window[(size_t) i]));

    float largestNew = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[(size_t) i * (size_t) stride];
        window[(size_t) (taps - 1 + i)] = x;
        largestNew = std::max (largestNew, std::abs (x));
    }

    recentPeak = largestNew;

    // Every interpolated point reads the new samples and the history: if none of them times the
    // largest gain reaches the peak so far, no point can.
    if (factor > 1 && (everyCall || std::max (largest, largestNew) * largestGain > peak))
        recentPeak = std::max (recentPeak, (double) Interpolate (count));

    peak = std::max (peak, recentPeak);

    std::copy (window.end() - (taps - 1), window.end(), window.begin());
    window.resize ((size_t) taps - 1);
}

float TruePeakMeter::Interpolate (int count)
{
    interpolated.resize ((size_t) count);
    float largestOfAll = 0.0f;

    for (int p = 1; p < factor; ++p)
    {
        const float* phase = coefficients.data() + p * taps;
        std::fill (interpolated.begin(), interpolated.end(), 0.0f);

        // Over the points for each coefficient in turn, so that the inner loop runs over
        // independent sums (which the compiler can vectorise without reordering any of them).
        for (int k = 0; k < taps; ++k)
        {
            const float c = phase[k];
            const float* x = window.data() + (taps - 1 - k);
            for (int i = 0; i < count; ++i)
                interpolated[(size_t) i] += c * x[i];
        }

        for (const float y : interpolated)
            largestOfAll = std::max (largestOfAll, std::abs (y));
    }

    return largestOfAll;
}
