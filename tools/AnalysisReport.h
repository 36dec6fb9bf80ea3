#pragma once

#include "FileMeasurement.h"
#include "meter/ZeltoMeter.h"

#include <juce_core/juce_core.h>

#include <optional>

/** Everything the offline tool says about one input, written as one line of JSON: the input, the
    file-wide measurements, and what the plug-in's editor shows at the end of the analysed span.

    Threads: the thread that runs the engine offline.
*/
class AnalysisReport
{
public:
    /** Raised whenever a key changes its meaning or goes away. */
    static constexpr int schemaVersion = 3;

    /** What a meter shows, in dB, each none where the editor draws nothing. */
    struct Meter
    {
        /** The readout beside the held line (the larger held peak). */
        std::optional<double> readoutDb;
        /** Per channel, left then right: the held line, the RMS bar (sine-referenced) and the
            peak bar. */
        std::optional<double> heldPeakDb[2], rmsDb[2], peakDb[2];
    };

    struct Point
    {
        double where = 0.0;
        double level = 0.0;
    };

    struct Truncation
    {
        /** What the header claims; none when the format has no length in its header. */
        std::optional<juce::int64> headerSamples;
        juce::int64 dataSamples = 0;
    };

    /** The meter as its editor draws it now. */
    static Meter Read (const VuMeter& meter);

    /** The meter's readout if the editor draws one now. */
    static std::optional<double> Readout (const VuMeter& meter);

    /** The drawn point (1 to 799) of the spectrum with the highest level: its frequency in hertz
        and its level on the view's 0 to 1 scale; none when nothing is drawn. */
    static std::optional<Point> HighestPoint (const SpectrumView& view);

    /** The drawn point of the tempo view between the given tempos (beats per minute) with the
        highest level: its tempo and level; none when nothing is drawn there. */
    static std::optional<Point> HighestTempo (const BpmCountView& view, double slowest, double fastest);

    /** The input as given on the command line ("demo" for the demo). */
    juce::String file;
    /** Why the input could not be analysed; every other value is then none. */
    std::optional<juce::String> error;
    juce::String format;
    double sampleRate = 0.0;
    juce::String channelLayout;
    int channels = 0;
    /** The frames the input holds (none: not known, when the input was not read to its end). */
    std::optional<juce::int64> lengthSamples;
    juce::int64 analysedSamples = 0;
    std::optional<Truncation> truncated;
    /** The header was never finished; the file was analysed to its end. */
    bool headerUnfinished = false;
    /** The samples that follow the end the header claims (not analysed), where that is not the
        file's end. */
    std::optional<juce::int64> samplesAfterHeaderEnd;

    std::optional<FileMeasurement::Figures> measured;

    /** How the editor's channels are made from the input's. */
    juce::String editorInput;
    /** False when the input was only measured, not played through the plug-in. */
    bool editorPlayed = true;
    std::optional<Meter> main, harsh, sub;
    std::optional<Point> spectrum, tempo;
    /** The highest readout of each meter (main, harsh, sub) at any refresh of the run. */
    std::optional<double> highestReadoutDb[3];

    /** One line of JSON (no line break). */
    juce::String ToJson() const;

    /** The report of an input that could not be analysed, for the reason given. */
    static AnalysisReport Failure (const juce::String& given, const juce::String& reason);
};
