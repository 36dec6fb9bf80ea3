#pragma once

#include <vector>

/** The true peak of one channel, as ITU-R BS.1770-4 Annex 2 measures it: the largest magnitude of
    the signal oversampled four times (twice from 96 kHz, not at all from 192 kHz) through an
    interpolating low-pass filter, and never less than the largest sample.

    The filter is a Kaiser-windowed sinc of 32 taps per phase, flat to 97 % of the Nyquist
    frequency. The Annex's own 12-tap example rolls off early and reads material rich in high
    frequencies up to 0.7 dB low beside a full reconstruction (ffmpeg's at 192 kHz), and
    libebur128's interpolator overshoots a sine at a sixth and an eighth of the rate by 0.36 and
    0.65 dB, beyond the +0.2 dB that EBU Tech 3341 allows; this filter meets both.

    Threads: one thread at a time.
*/
class TruePeakMeter
{
public:
    /** everyCall: measure the true peak of every call's samples (RecentPeak), not only whether
        they raise the peak so far, which lets quiet stretches go uninterpolated. */
    explicit TruePeakMeter (double sampleRate, bool everyCall = false);

    /** Adds count samples of one channel, every stride-th value from samples on. */
    void Add (const float* samples, int count, int stride);

    /** The true peak so far, linear (1 is 0 dBTP). */
    double Peak() const { return peak; }

    /** The true peak of the last call's samples (with everyCall). */
    double RecentPeak() const { return recentPeak; }

    /** The oversampling factor at this rate. */
    int Factor() const { return factor; }

private:
    /** The largest interpolated magnitude of the last count samples. */
    float Interpolate (int count);

    static constexpr int taps = 32;

    int factor;
    /** Phase p (1 to factor - 1) interpolates p / factor of a sample period; phase 0 is the
        samples themselves. taps coefficients per phase, newest sample first. */
    std::vector<float> coefficients;
    /** No phase gains more than this: stretches too quiet to raise the peak are not interpolated. */
    double largestGain = 1.0;
    /** The last taps - 1 samples before those being measured, then those. */
    std::vector<float> window;
    std::vector<float> interpolated;
    bool everyCall;
    double peak = 0.0, recentPeak = 0.0;
};
