#include "TempoEstimator.h"

#include "meter/FftPlans.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double lowestBandHz = 30.0, highestBandHz = 8000.0;
constexpr int bandsPerOctave = 4;

/** The transform's order: about 40 ms of audio, whatever the rate. */
int OrderFor (double rate)
{
    int order = 6;
    while (order < 18 && (1 << order) < rate * 0.04)
        ++order;
    return order;
}

float MedianOf (std::vector<float> values)
{
    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

/** How likely a tempo is in music: a log-normal weight around 130 BPM, an octave wide. */
double Likelihood (double bpm)
{
    const double octaves = std::log2 (bpm / 130.0);
    return std::exp (-0.5 * octaves * octaves);
}
} // namespace

TempoEstimator::TempoEstimator (double rate)
    : sampleRate (rate)
    , fftOrder (OrderFor (rate))
    , fftSize (1 << fftOrder)
    , hop (fftSize / 8)
    , fft (FftPlans::Create (fftOrder))
    , window ((size_t) fftSize)
    , frame ((size_t) fftSize, 0.0f)
    , work ((size_t) (2 * fftSize))
{
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / fftSize));

    const double binHz = sampleRate / fftSize;
    for (double low = lowestBandHz; low < std::min (highestBandHz, sampleRate / 2.0);
         low *= std::pow (2.0, 1.0 / bandsPerOctave))
    {
        const double high = low * std::pow (2.0, 1.0 / bandsPerOctave);
        const int first = std::max (1, (int) std::round (low / binHz));
        const int last = std::max (first, std::min (fftSize / 2 - 1, (int) std::round (high / binHz) - 1));
        bands.emplace_back (first, last);
    }

    previousBands.resize (bands.size());
    bandEnergies.resize (bands.size());
}

void TempoEstimator::Add (const float* samples, int count)
{
    // The frame holds the last fftSize samples; a new frame is analysed every hop samples.
    for (int i = 0; i < count; ++i)
    {
        frame[(size_t) (fftSize - hop + pendingSamples)] = samples[i];

        if (++pendingSamples == hop)
        {
            AnalyseFrame();
            std::copy (frame.begin() + hop, frame.end(), frame.begin());
            pendingSamples = 0;
        }
    }
}

void TempoEstimator::AnalyseFrame()
{
    for (int i = 0; i < fftSize; ++i)
        work[(size_t) i] = frame[(size_t) i] * window[(size_t) i];
    std::fill (work.begin() + fftSize, work.end(), 0.0f);
    fft->performFrequencyOnlyForwardTransform (work.data(), true);

    for (size_t b = 0; b < bands.size(); ++b)
    {
        bandEnergies[b] = 0.0f;
        for (int k = bands[b].first; k <= bands[b].second; ++k)
            bandEnergies[b] += work[(size_t) k] * work[(size_t) k];
    }

    // The rise of each band's log energy (a log, so that a quiet passage's beat counts as much
    // as a loud one's), summed: how much new sound this frame brings. Energies more than 50 dB
    // below the frame's strongest band, or below -100 dB of a full-scale sine, count as that
    // floor: a window's leakage, which wavers with the phase of a steady tone, and the rounding
    // noise of an empty band bring nothing.
    const float strongest = *std::max_element (bandEnergies.begin(), bandEnergies.end());
    const float floor =
        std::max (1.0e-10f * (float) (fftSize / 4) * (float) (fftSize / 4), 1.0e-5f * strongest);
    float onset = 0.0f;

    for (size_t b = 0; b < bands.size(); ++b)
    {
        const float level = std::log (floor + bandEnergies[b]);
        if (hasPrevious)
            onset += std::max (0.0f, level - previousBands[b]);
        previousBands[b] = level;
    }

    hasPrevious = true;
    envelope.push_back (onset);
}

std::vector<double> TempoEstimator::Autocorrelation (size_t lags) const
{
    // Of the envelope without its mean, so that it shows the rhythm, not the level; through a
    // transform of twice the length; per overlapping pair, relative to the energy.
    const size_t n = envelope.size();
    const double mean = std::accumulate (envelope.begin(), envelope.end(), 0.0) / (double) n;

    int order = 1;
    while ((size_t) (1 << order) < 2 * n)
        ++order;

    const size_t size = (size_t) 1 << order;
    auto transform = FftPlans::Create (order);
    std::vector<juce::dsp::Complex<float>> time (size), spectrum (size);
    for (size_t i = 0; i < n; ++i)
        time[i] = (float) (envelope[i] - mean);

    transform->perform (time.data(), spectrum.data(), false);
    for (auto& c : spectrum)
        c = std::norm (c);
    transform->perform (spectrum.data(), time.data(), true);

    std::vector<double> correlation (std::min (lags, n - 1));
    for (size_t lag = 0; lag < correlation.size(); ++lag)
        correlation[lag] = (double) time[lag].real() / (double) (n - lag);

    const double zero = correlation[0];
    for (auto& c : correlation)
        c = zero > 0.0 ? c / zero : 0.0;

    return correlation;
}

TempoEstimator::Estimate TempoEstimator::Result() const
{
    const double envelopeRate = sampleRate / hop;
    Estimate estimate;

    if ((double) envelope.size() < minimumSeconds * envelopeRate)
    {
        estimate.reason = "shorter than " + juce::String (minimumSeconds, 0) + " seconds";
        return estimate;
    }

    // Music brings new sound again and again; a steady sound or silence only where it starts.
    // An onset here is a rise of at least one unit of log energy (about 4 dB in one band) that
    // stands out from the envelope's usual wavering: eight times its median. A held pad's bands
    // waver all the time (its chorus and vibrato), by rises that never stand out so far; a
    // note's or a drum's attack stands out twelve to a hundred times.
    const float threshold = std::max (1.0f, onsetOverMedian * MedianOf (envelope));
    const auto onsets = std::count_if (envelope.begin(), envelope.end(),
                                       [threshold] (float rise) { return rise > threshold; });

    if ((double) onsets < 0.005 * (double) envelope.size())
    {
        estimate.reason = "no onsets (silence or a steady sound)";
        return estimate;
    }

    const auto correlation = Autocorrelation ((size_t) (4.0 * 60.0 / slowestBpm * envelopeRate) + 8);

    const auto at = [&] (double lag)
    {
        const auto i = (size_t) lag;
        return i + 1 < correlation.size()
                   ? correlation[i] + (lag - (double) i) * (correlation[i + 1] - correlation[i])
                   : 0.0;
    };
    const auto bpmOf = [&] (double lag) { return 60.0 * envelopeRate / lag; };

    // How well a period explains the rhythm: the autocorrelation at its first four multiples
    // (each found within a sample and a half), the nearer ones counting more, weighed by how
    // likely its tempo is.
    const auto score = [&] (double period)
    {
        const double bpm = bpmOf (period);
        if (bpm < slowestBpm || bpm > fastestBpm)
            return 0.0;

        double support = 0.0;
        for (int m = 1; m <= 4; ++m)
        {
            double peak = 0.0;
            for (double d = -1.5; d <= 1.5; d += 0.25)
                peak = std::max (peak, at (m * period + d));
            support += peak / m;
        }

        return support * Likelihood (bpm);
    };

    // The bar: the strongest repetition between 1.2 and 4.5 seconds. The beat divides it in two,
    // three, four, six, eight, twelve or sixteen, which rules out periods no metre has (three
    // quarters or two thirds of a beat, say, which a grid of sixteenths supports as well).
    const auto firstBar = (size_t) (shortestBar * envelopeRate);
    const auto lastBar = std::min ((size_t) (longestBar * envelopeRate), correlation.size() - 2);
    size_t bar = firstBar;
    for (size_t lag = firstBar; lag <= lastBar; ++lag)
        if (correlation[lag] > correlation[bar])
            bar = lag;

    double period = 0.0, best = 0.0;
    for (const int parts : { 2, 3, 4, 6, 8, 12, 16 })
        if (const double candidate = (double) bar / parts; score (candidate) > best)
        {
            best = score (candidate);
            period = candidate;
        }

    if (period == 0.0)
    {
        estimate.reason = "no steady beat";
        return estimate;
    }

    // The octave: of the period, its half and its double, those whose tempo lies where most
    // music's does. When two do and explain the rhythm almost equally well, the beat could be
    // either: no tempo is given rather than a wrong one.
    std::vector<double> usual;
    for (const double candidate : { period / 2.0, period, period * 2.0 })
        if (bpmOf (candidate) >= usualSlowest && bpmOf (candidate) <= usualFastest)
            usual.push_back (candidate);

    if (usual.size() == 1)
        period = usual[0];

    if (usual.size() == 2)
    {
        const double a = score (usual[0]), b = score (usual[1]);
        period = a >= b ? usual[0] : usual[1];

        if (std::min (a, b) > ambiguity * std::max (a, b))
        {
            estimate.confidence = std::clamp (at (period), 0.0, 1.0);
            estimate.reason = "ambiguous: " + juce::String (bpmOf (usual[1]), 1) + " or "
                              + juce::String (bpmOf (usual[0]), 1) + " BPM";
            return estimate;
        }
    }

    // Refined on the fourth multiple, where one step of the envelope is a quarter as large: the
    // vertex of a parabola through the largest value near it and its neighbours.
    const auto near = (size_t) std::lround (4.0 * period);
    size_t peak = near;
    for (size_t lag = near - 3; lag <= std::min (near + 3, correlation.size() - 2); ++lag)
        if (correlation[lag] > correlation[peak])
            peak = lag;

    const double curvature = correlation[peak - 1] - 2.0 * correlation[peak] + correlation[peak + 1];
    const double offset =
        curvature < 0.0
            ? std::clamp (0.5 * (correlation[peak - 1] - correlation[peak + 1]) / curvature, -0.5, 0.5)
            : 0.0;
    period = ((double) peak + offset) / 4.0;
    estimate.confidence = std::clamp (at (period), 0.0, 1.0);

    if (*estimate.confidence < minimumConfidence)
    {
        estimate.reason = "no steady beat";
        return estimate;
    }

    estimate.bpm = bpmOf (period);
    return estimate;
}
