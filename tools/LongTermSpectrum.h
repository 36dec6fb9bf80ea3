#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <optional>
#include <vector>

/** The long-term average spectrum of an input: the power of every transform bin averaged over
    the whole input and over its channels, from Hann-windowed frames of about a third of a second
    that overlap by half. Levels are in dB referred to a sine: a sine of amplitude 1 (0 dBFS
    peak) at a bin's frequency reads 0 dB.

    Threads: one thread at a time.
*/
class LongTermSpectrum
{
public:
    LongTermSpectrum (int channels, double sampleRate);

    /** Adds interleaved frames, every sample finite. */
    void Add (const float* interleaved, int frames);

    /** Takes in what is left of the input when it ends; call once, after the last Add. */
    void Finish();

    struct Peak
    {
        double frequencyHz = 0.0;
        double levelDb = 0.0;
    };

    /** The strongest frequency between low and high (or half the rate), refined between bins;
        none for silence. */
    std::optional<Peak> Strongest (double lowHz, double highHz) const;

    /** The frequency between two bins. */
    double BinWidth() const { return rate / size; }

private:
    void Transform (const std::vector<float>& frameWindow);

    int channels;
    double rate;
    int size;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<std::vector<float>> pending;
    int pendingFrames = 0;
    std::vector<float> window, work;
    std::vector<double> power;
    double weight = 0.0;
};
