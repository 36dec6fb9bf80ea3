#include "SnapshotSession.h"

#include "OfflinePlayHead.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr int spectrumMode = 0;
constexpr int tempoMode = 5;
} // namespace

/** A processor and its editor for one mode. */
struct SnapshotSession::Pass
{
    OrvantaZeltoMeterAudioProcessor processor;
    OfflinePlayHead playHead;
    std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> editor;

    Pass (const OfflineInput& input, int mode, int width, int height)
    {
        processor.setPlayHead (&playHead);
        processor.setPlayConfigDetails (input.channels, input.channels, input.sampleRate, hostBlockSize);
        processor.prepareToPlay (input.sampleRate, hostBlockSize);
        editor.reset (dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
        editor->setSize (width, height);

        auto& button = processor.engine.modeButtons[mode];
        if (button.isEnabled())
            processor.engine.buttonClicked (&button);
    }

    ~Pass() { processor.editorBeingDeleted (editor.get()); }
};

SnapshotSession::SnapshotSession (Settings settingsToUse)
    : settings (std::move (settingsToUse))
{
}

juce::File SnapshotSession::PictureFile (const OfflineInput& input, int mode) const
{
    const auto modeName = juce::String (ZeltoMeter::modeNames[mode]).toLowerCase();
    const auto name = input.stem.isEmpty() ? modeName : input.stem + "-" + modeName;
    return settings.outputDirectory.value_or (juce::File()).getChildFile (name + ".png");
}

bool SnapshotSession::Run (OfflineInput& input, AnalysisReport& report, juce::String& error)
{
    const double inputSeconds = (double) input.length / input.sampleRate;

    if (settings.at.has_value() && *settings.at > inputSeconds)
    {
        error = input.name + ": --at " + juce::String (*settings.at) + " lies beyond its end ("
                + juce::String (inputSeconds, 3) + " s)";
        return false;
    }

    report.file = input.name;
    report.sampleRate = input.sampleRate;
    report.channels = input.channels;
    report.lengthSamples = input.length;

    // The pictures asked for, and the modes the report reads: the spectrum (with the meters) and
    // the tempo.
    juce::Array<int> modes;
    if (settings.outputDirectory.has_value())
        modes.addArray (settings.modes);
    if (settings.report)
    {
        modes.addIfNotAlreadyThere (spectrumMode);
        modes.addIfNotAlreadyThere (tempoMode);
    }
    modes.sort();

    lastPercent = -1;

    for (int i = 0; i < modes.size(); ++i)
        if (! RunMode (input, modes[i], i, modes.size(), report, error))
            return false;

    if (settings.progress)
        std::fprintf (stderr, "\n");

    return true;
}

bool SnapshotSession::RunMode (OfflineInput& input, int mode, int passIndex, int passCount,
                               AnalysisReport& report, juce::String& error)
{
    Pass pass (input, mode, settings.width, settings.height);
    auto& processor = pass.processor;

    // Up to --at, or to the end; the tempo view shows something only once its ring has filled,
    // so without --at a short input is looped until it has.
    juce::int64 total = input.length;
    if (settings.at.has_value())
        total = (juce::int64) std::llround (*settings.at * input.sampleRate);
    else if (mode == tempoMode)
        total = std::max<juce::int64> (total, processor.engine.bpmCountView.fftSize);

    const double refreshPeriod = input.sampleRate / 60.0;
    const std::int64_t clockStart = 1000000000;
    double nextRefresh = refreshPeriod;
    juce::AudioBuffer<float> block (input.channels, hostBlockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < total; start += hostBlockSize)
    {
        const int count = (int) std::min<juce::int64> (hostBlockSize, total - start);
        block.setSize (input.channels, count, false, false, true);
        input.Read (block, start);

        pass.playHead.seconds = (double) start / input.sampleRate;
        processor.processBlock (block, midi);

        const auto done = start + count;

        for (; (double) done >= nextRefresh; nextRefresh += refreshPeriod)
            pass.editor->Refresh (clockStart + (std::int64_t) (nextRefresh / input.sampleRate * 1.0e9));

        if (settings.progress && (start / hostBlockSize) % 64 == 0)
            ShowProgress (input.name, (passIndex + (double) done / (double) total) / passCount);
    }

    if (settings.progress)
        ShowProgress (input.name, (passIndex + 1.0) / passCount);

    auto& engine = processor.engine;

    if (settings.report && mode == spectrumMode)
    {
        report.analysedSeconds = (double) total / input.sampleRate;
        report.main = AnalysisReport::Read (engine.mainMeter);
        report.harsh = AnalysisReport::Read (engine.harshMeter);
        report.sub = AnalysisReport::Read (engine.subMeter);
        report.spectrum = AnalysisReport::StrongestPoint (engine.midSpectrum);
    }

    if (settings.report && mode == tempoMode)
        report.tempo = AnalysisReport::StrongestTempo (engine.bpmCountView, 60.0, 200.0);

    if (! settings.outputDirectory.has_value() || ! settings.modes.contains (mode))
        return true;

    auto& editor = *pass.editor;
    return WritePicture (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f),
                         PictureFile (input, mode), error);
}

// Written to a temporary file beside the target and renamed over it: a picture is there whole or
// not at all.
bool SnapshotSession::WritePicture (const juce::Image& image, const juce::File& file,
                                    juce::String& error) const
{
    juce::TemporaryFile temporary (file);
    bool written = false;

    {
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;
        written = stream.openedOk() && png.writeImageToStream (image, stream);
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = file.getFullPathName() + ": cannot be written";
        return false;
    }

    return true;
}

void SnapshotSession::ShowProgress (const juce::String& name, double fraction)
{
    const int percent = juce::jlimit (0, 100, (int) (100.0 * fraction));

    if (percent == lastPercent)
        return;

    lastPercent = percent;
    const int filled = percent / 4;
    std::fprintf (stderr, "\r[%.*s%*s] %3d%% %s", filled, "#########################", 25 - filled, "",
                  percent, name.toRawUTF8());
    std::fflush (stderr);
}
