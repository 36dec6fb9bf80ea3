#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The command line of zelto-snapshot, checked: what to read, which views to render at which
    size, when to stop, and where the pictures and the report go. */
struct OfflineOptions
{
    /** Input files in the order given; none means the built-in demo. */
    juce::StringArray inputs;
    /** Analysis modes to render, in mode order. */
    juce::Array<int> modes;
    /** Also the picture of the loudness over the file's course. */
    bool loudnessPicture = false;
    /** Write the readings every this many seconds as CSV (a multiple of 0.1). */
    std::optional<double> seriesSeconds;
    /** The loudness picture's target line. */
    double targetLufs = -23.0;
    /** Inputs analysed at once, each in a process of its own. */
    int jobs = 1;
    /** No progress bar. */
    bool quiet = false;
    int width = 700;
    int height = 450;
    /** The demo's sample rate; files play at their own. */
    std::optional<double> demoRate;
    /** Stop at this point of each input, in seconds, instead of at its end. */
    std::optional<double> at;
    /** Where the PNG files go; none renders no picture. */
    std::optional<juce::File> outputDirectory;
    bool report = false;
    /** Only the file-wide measurements: no processor, no editor, no pictures. */
    bool measureOnly = false;
    bool showHelp = false;
    bool showVersion = false;

    /** Exit statuses, as --help states them. */
    static constexpr int exitAnalysed = 0, exitFailed = 1, exitUsage = 2, exitTruncated = 3;

    /** The options, or the reason the arguments make none (a one-line message). */
    static OfflineOptions Parse (const juce::StringArray& args, juce::String& error);

    static juce::String HelpText();

    /** The command line that does what these options do, for one input and in one process. */
    juce::StringArray ArgumentsFor (const juce::String& input) const;
};
