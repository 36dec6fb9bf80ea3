#pragma once

#include "ChannelLayout.h"
#include "LongTermSpectrum.h"
#include "LoudnessMeter.h"
#include "TempoEstimator.h"
#include "TruePeakMeter.h"

#include <optional>
#include <vector>

/** What a whole input measures, independent of any meter's ballistics: per channel the sample
    peak, true peak, RMS, DC offset, crest factor, clipped and non-finite samples; for the
    programme its loudness (LoudnessMeter), the strongest frequency of its long-term average
    spectrum and its tempo (TempoEstimator, on the mean of its channels).

    Non-finite samples (NaN, ±infinity) are counted and measured as silence, so that one of them
    cannot poison every other figure.

    Threads: one thread at a time.
*/
class FileMeasurement
{
public:
    /** positiveFullScale is the format's highest positive sample (32767/32768 for 16 bits): a
        sample at or beyond it, or at or below -1, is clipped. keepSeries also keeps the readings
        of every 100 ms (Figures::series). */
    FileMeasurement (const ChannelLayout& layout, double sampleRate, float positiveFullScale,
                     bool keepSeries = false);

    /** Adds interleaved frames of every channel. */
    void Add (const float* interleaved, int frames);

    struct Channel
    {
        /** 20 log10 of the largest magnitude; none for silence. */
        std::optional<double> samplePeakDbfs;
        std::optional<double> truePeakDbtp;
        /** Plain RMS: 20 log10 of the root of the mean square (a full-scale sine reads -3.01). */
        std::optional<double> rmsDbfs;
        /** Sample peak over RMS, in dB. */
        std::optional<double> crestFactorDb;
        /** The mean of the samples, as a fraction of full scale. */
        std::optional<double> dcOffset;
        long long clippedSamples = 0;
        /** Runs of consecutive clipped samples. */
        long long clippedRuns = 0;
        long long nonFiniteSamples = 0;
    };

    /** The readings of one step of 100 ms (the last step may be shorter). */
    struct Step
    {
        /** Where the step ends, in seconds from the start. */
        double seconds = 0.0;
        /** The momentary and short-term loudness of the windows that end there. */
        std::optional<double> momentaryLufs, shortTermLufs;
        /** Over the step and every channel: the largest sample and true peak (linear), and the
            mean square. */
        double samplePeak = 0.0, truePeak = 0.0, meanSquare = 0.0;
    };

    struct Figures
    {
        long long frames = 0;
        std::vector<Channel> channels;
        std::optional<double> samplePeakDbfs, truePeakDbtp;
        std::optional<double> integratedLufs, loudnessRangeLu, maxMomentaryLufs, maxShortTermLufs;
        std::optional<LongTermSpectrum::Peak> strongest;
        TempoEstimator::Estimate tempo;
        std::vector<Step> series;
    };

    /** The figures of everything added; call once, after the last Add. */
    Figures Finish();

    /** The band in which the strongest frequency is looked for. */
    static constexpr double lowestHz = 20.0, highestHz = 20000.0;

private:
    struct Accumulator
    {
        double peak = 0.0, sum = 0.0, sumOfSquares = 0.0;
        long long clipped = 0, runs = 0, nonFinite = 0;
        int runSide = 0;
    };

    void AddSlice (const float* interleaved, int frames);
    void CloseStep();

    int channels;
    double sampleRate;
    float positiveFullScale;
    bool keepSeries;
    int stepFrames;
    int framesInStep = 0;
    Step step;
    std::vector<Step> series;
    long long frames = 0;
    std::vector<Accumulator> accumulators;
    std::vector<float> finite;
    std::vector<TruePeakMeter> truePeaks;
    LoudnessMeter loudness;
    LongTermSpectrum spectrum;
    TempoEstimator tempo;
    std::vector<float> mono;
};
