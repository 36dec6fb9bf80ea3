#pragma once

#include "AnalysisReport.h"
#include "OfflineInput.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** Plays an input through the real processor and editor offline, as a host and a 60 Hz display
    would, in every analysis mode that is asked for at once from one decoding of the input; writes
    each mode's editor as PNG, measures the whole input (FileMeasurement) and gathers the report.

    Each mode gets its own processor, prepared at the input's rate with the editor's layout (mono
    for a mono input, else stereo), and its own editor at the asked size; the mode is chosen as a
    click of its button does. Each editor refreshes every 1/60 s of audio, on a clock that
    follows the audio.

    Threads: the message thread (or the one thread of a command-line tool).
*/
class SnapshotSession
{
public:
    struct Settings
    {
        juce::Array<int> modes;
        int width = 700;
        int height = 450;
        std::optional<double> at;
        std::optional<juce::File> outputDirectory;
        bool report = false;
        bool progress = false;
        /** False: the file-wide measurements alone, without the plug-in's processor and editor. */
        bool editor = true;
        /** With outputDirectory: the loudness over the file's course, as a picture; its readings
            every this many seconds, as CSV. */
        bool loudnessPicture = false;
        std::optional<double> seriesSeconds;
        double targetLufs = -23.0;
    };

    explicit SnapshotSession (Settings settingsToUse);
    ~SnapshotSession();

    /** Analyses one input: the pictures of the asked modes and the report. False, with a
        one-line reason in error, when the input cannot be analysed, a picture cannot be written
        or an interruption arrived. */
    bool Run (OfflineInput& input, AnalysisReport& report, juce::String& error);

    static constexpr int hostBlockSize = 512;

    /** The picture's file for an input and a mode. */
    juce::File PictureFile (const OfflineInput& input, int mode) const;

    /** A file in the output directory named after the input: <name>-<what>.<extension>, or
        <what>.<extension> for the demo. */
    juce::File OutputFile (const OfflineInput& input, const juce::String& what, const char* extension) const;

    /** The series as CSV lines (a header, then one line per interval of seconds). */
    static juce::String SeriesCsv (const std::vector<FileMeasurement::Step>& series, double seconds);

private:
    struct Pass;
    class Player;

    std::vector<std::unique_ptr<Pass>> MakePasses (const OfflineInput& input) const;
    void FillReport (const OfflineInput& input, Player& player, AnalysisReport& report) const;
    bool WriteOutputs (const OfflineInput& input, Player& player, const AnalysisReport& report,
                       juce::String& error) const;
    bool WriteWhole (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write,
                     juce::String& error) const;

    Settings settings;
};
