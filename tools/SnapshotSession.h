#pragma once

#include "AnalysisReport.h"
#include "OfflineInput.h"

#include <juce_core/juce_core.h>

#include <optional>

/** Plays an input through the real processor and editor offline, as a host and a 60 Hz display
    would, once per analysis mode that is asked for: writes the editor as PNG and gathers the
    readings of the report.

    Each mode gets a fresh processor, prepared at the input's rate with its layout (mono or
    stereo), and a fresh editor at the asked size; the mode is chosen as a click of its button
    does. The editor refreshes every 1/60 s of audio, on a clock that follows the audio.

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
    };

    explicit SnapshotSession (Settings settingsToUse);

    /** Analyses one input: the pictures of the asked modes, and the modes the report needs.
        False, with a one-line reason in error, when the input cannot be analysed or a picture
        cannot be written. */
    bool Run (OfflineInput& input, AnalysisReport& report, juce::String& error);

    static constexpr int hostBlockSize = 512;

    /** The picture's file for an input and a mode. */
    juce::File PictureFile (const OfflineInput& input, int mode) const;

private:
    struct Pass;

    bool RunMode (OfflineInput& input, int mode, int passIndex, int passCount, AnalysisReport& report,
                  juce::String& error);
    bool WritePicture (const juce::Image& image, const juce::File& file, juce::String& error) const;
    void ShowProgress (const juce::String& name, double fraction);

    Settings settings;
    int lastPercent = -1;
};
