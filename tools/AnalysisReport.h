#pragma once

#include "meter/ZeltoMeter.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The readings of one input, taken from what the plug-in's own engine displays after the last
    refresh (not computed a second way), and written as one line of JSON.

    Threads: the thread that runs the engine offline.
*/
class AnalysisReport
{
public:
    struct Meter
    {
        /** The readout: the larger held peak in dB; none when nothing is held. */
        std::optional<double> heldPeakDb;
        /** Per channel, left then right: the held line, the RMS bar and the peak bar, in dB. */
        std::optional<double> channelHeldDb[2], rmsDb[2], peakDb[2];
    };

    struct Point
    {
        double frequency = 0.0;
        double level = 0.0;
    };

    /** A meter's display values in dB: the readout's own conversion, through the meter's power. */
    static Meter Read (const VuMeter& meter);

    /** The drawn point (1 to 799) of the spectrum with the highest level: its frequency in hertz
        and its level on the view's 0 to 1 scale. */
    static Point StrongestPoint (const SpectrumView& view);

    /** The drawn point of the tempo view between the given tempos (beats per minute) with the
        highest level: its tempo and level; none if no point lies between them. */
    static std::optional<Point> StrongestTempo (const BpmCountView& view, double slowest, double fastest);

    /** Everything about an input, gathered while its modes are played. */
    juce::String file;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 lengthSamples = 0;
    double analysedSeconds = 0.0;
    std::optional<Meter> main, harsh, sub;
    std::optional<Point> spectrum, tempo;

    /** One line of JSON (no line break); dB values that are minus infinity are null. */
    juce::String ToJson() const;
};
