#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <optional>
#include <vector>

/** The tempo of a whole input, from the rhythm of its onsets: the rise of the spectrum's energy in
    quarter-octave bands from 30 Hz to 8 kHz, about every 5 ms (an onset-strength envelope), whose
    autocorrelation over the whole input shows the bar and the beat. The bar is the strongest
    repetition between 1.2 and 4.5 s; the beat divides it (in 2, 3, 4, 6, 8, 12 or 16), chosen by
    the support of its multiples (a beat repeats at two, three and four beats too) and how likely
    its tempo is in music (a log-normal weight around 130 BPM, an octave wide). Of the beat, its
    half and its double, the one between 70 and 180 BPM is taken; when two are, and explain the
    rhythm almost equally well, the tempo is ambiguous and none is given. The period is refined on
    its fourth multiple.

    The confidence is the envelope's autocorrelation at the beat's period, relative to its energy:
    0.5 to 0.9 for a metronome or a drum machine, about 0.2 to 0.8 for music with a steady beat,
    near 0 for a drone or a free-running performance. Below 0.15, for inputs shorter than eight
    seconds, or without onsets that stand out from the envelope's own wavering (silence, a
    steady tone, a held pad), no tempo is given. scripts/tempo_eval.sh measures all this on a set
    of songs of known tempo.

    Threads: one thread at a time.
*/
class TempoEstimator
{
public:
    explicit TempoEstimator (double sampleRate);

    /** Adds mono samples, every one finite. */
    void Add (const float* samples, int count);

    struct Estimate
    {
        /** Beats per minute; none when there is no steady beat. */
        std::optional<double> bpm;
        /** 0 to 1, see above; none when nothing could be measured. */
        std::optional<double> confidence;
        /** Why there is no tempo; empty when there is one. */
        juce::String reason;
    };

    /** The estimate over everything added. */
    Estimate Result() const;

    static constexpr double slowestBpm = 40.0, fastestBpm = 250.0;
    static constexpr double usualSlowest = 70.0, usualFastest = 180.0;
    static constexpr double shortestBar = 1.2, longestBar = 4.5;
    static constexpr double ambiguity = 0.9;
    static constexpr double minimumConfidence = 0.15;
    static constexpr double minimumSeconds = 8.0;
    static constexpr float onsetOverMedian = 8.0f;

private:
    void AnalyseFrame();
    std::vector<double> Autocorrelation (size_t lags) const;

    double sampleRate;
    int fftOrder;
    int fftSize;
    int hop;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window, frame, work;
    int pendingSamples = 0;
    /** Bin ranges of the bands, and their log energies in the previous frame. */
    std::vector<std::pair<int, int>> bands;
    std::vector<float> previousBands, bandEnergies;
    bool hasPrevious = false;
    std::vector<float> envelope;
};
