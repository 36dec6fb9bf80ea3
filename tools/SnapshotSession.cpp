#include "SnapshotSession.h"

#include "FileMeasurement.h"
#include "Interruption.h"
#include "LoudnessPicture.h"
#include "OfflinePlayHead.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace
{
constexpr int spectrumMode = 0;
constexpr int tempoMode = 5;
} // namespace

/** A processor and its editor for one mode, fed block by block. */
struct SnapshotSession::Pass
{
    const int mode;
    const double rate;
    OrvantaZeltoMeterAudioProcessor processor;
    OfflinePlayHead playHead;
    std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> editor;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    juce::int64 played = 0;
    double nextRefresh;
    std::optional<double> highestReadoutDb[3];

    Pass (int channels, double sampleRate, int modeToShow, int width, int height)
        : mode (modeToShow)
        , rate (sampleRate)
        , block (channels, hostBlockSize)
        , nextRefresh (sampleRate / 60.0)
    {
        processor.setPlayHead (&playHead);
        processor.setPlayConfigDetails (channels, channels, sampleRate, hostBlockSize);
        processor.prepareToPlay (sampleRate, hostBlockSize);
        editor.reset (dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
        editor->setSize (width, height);

        auto& button = processor.engine.modeButtons[mode];
        if (button.isEnabled())
            processor.engine.buttonClicked (&button);
    }

    ~Pass() { processor.editorBeingDeleted (editor.get()); }

    /** Plays the first count frames of source, then refreshes the editor where a 60 Hz display
        would have. */
    void Play (const juce::AudioBuffer<float>& source, int count)
    {
        block.setSize (block.getNumChannels(), count, false, false, true);
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, source, ch, 0, count);

        playHead.seconds = (double) played / rate;
        processor.processBlock (block, midi);
        played += count;

        const std::int64_t clockStart = 1000000000;
        for (; (double) played >= nextRefresh; nextRefresh += rate / 60.0)
        {
            editor->Refresh (clockStart + (std::int64_t) (nextRefresh / rate * 1.0e9));
            TrackReadouts();
        }
    }

    void TrackReadouts()
    {
        const VuMeter* meters[] = { &processor.engine.mainMeter, &processor.engine.harshMeter,
                                    &processor.engine.subMeter };

        for (int i = 0; i < 3; ++i)
            if (const auto readout = AnalysisReport::Readout (*meters[i]))
                highestReadoutDb[i] = std::max (*readout, highestReadoutDb[i].value_or (*readout));
    }
};

/** Decodes the input once and feeds every pass and the measurement, block by block. A short input
    is looped for the tempo view until its ring has filled (unless --at stops it), as a listener
    would play it again; the measurement and the other views take it once. */
class SnapshotSession::Player
{
public:
    Player (OfflineInput& inputToPlay, std::vector<std::unique_ptr<Pass>>& passesToFeed,
            std::optional<juce::int64> atFrames, bool keepSeries)
        : input (inputToPlay)
        , passes (passesToFeed)
        , stopAt (atFrames)
        , measurement (input.layout, input.sampleRate, input.positiveFullScale, keepSeries)
        , interleaved ((size_t) hostBlockSize * (size_t) input.Channels())
        , editorBlock (input.layout.EditorChannels(), hostBlockSize)
    {
        for (const auto& pass : passes)
            if (pass->mode == tempoMode && ! stopAt.has_value())
                loopUntil = pass->processor.engine.bpmCountView.fftSize;
    }

    /** Plays to the end (or --at); false when interrupted. */
    bool Play (const std::function<void (double)>& progress)
    {
        for (int blocks = 0;; ++blocks)
        {
            if (Interruption::Requested())
                return false;

            if (! PlayBlock())
                return true;

            if (blocks % 64 == 0)
                progress (Fraction());
        }
    }

    OfflineInput& input;
    std::vector<std::unique_ptr<Pass>>& passes;
    const std::optional<juce::int64> stopAt;
    FileMeasurement measurement;
    /** Frames played so far; the input's length once it has ended. */
    juce::int64 position = 0;
    std::optional<juce::int64> inputLength;

private:
    juce::int64 Target() const
    {
        if (stopAt.has_value())
            return *stopAt;

        return inputLength.has_value() ? std::max (*inputLength, loopUntil)
                                       : std::numeric_limits<juce::int64>::max();
    }

    double Fraction() const
    {
        const auto expected = stopAt.value_or (std::max (input.readableFrames.value_or (0), loopUntil));
        return expected > 0 ? std::min (1.0, (double) position / (double) expected) : 0.0;
    }

    /** Reads the next block, looping a short input when the tempo view needs it; 0 at the end. */
    int ReadBlock()
    {
        int wanted = (int) std::min<juce::int64> (hostBlockSize, Target() - position);
        int got = wanted > 0 ? input.Read (interleaved.data(), wanted) : 0;

        if (got < wanted && ! inputLength.has_value())
        {
            inputLength = position + got;
            wanted = (int) std::min<juce::int64> (wanted, Target() - position);
        }

        const size_t channels = (size_t) input.Channels();

        while (got<wanted&& * inputLength> 0 && loopUntil > *inputLength && input.Rewind())
        {
            const int more = input.Read (interleaved.data() + (size_t) got * channels, wanted - got);
            if (more == 0)
                break;
            got += more;
        }

        return got;
    }

    bool PlayBlock()
    {
        const int got = ReadBlock();
        if (got == 0)
            return false;

        // What lies before the input's end is its first playing; the rest is the loop.
        const int fresh =
            (int) juce::jlimit<juce::int64> (0, got, inputLength.value_or (position + got) - position);
        measurement.Add (interleaved.data(), fresh);
        MakeEditorBlock (got);

        for (auto& pass : passes)
        {
            const int count = pass->mode == tempoMode ? got : fresh;
            if (count > 0)
                pass->Play (editorBlock, count);
        }

        position += got;
        return true;
    }

    /** The editor's one or two channels from the input's interleaved frames. */
    void MakeEditorBlock (int frames)
    {
        const int channels = input.Channels();
        const auto& layout = input.layout;

        for (int side = 0; side < editorBlock.getNumChannels(); ++side)
        {
            auto* out = editorBlock.getWritePointer (side);
            std::fill (out, out + frames, 0.0f);

            for (int channel = 0; channel < channels; ++channel)
            {
                const float gain = layout.EditorGain (channel, side);
                if (gain == 0.0f)
                    continue;

                for (int i = 0; i < frames; ++i)
                    out[i] += gain * interleaved[(size_t) (i * channels + channel)];
            }
        }
    }

    juce::int64 loopUntil = 0;
    std::vector<float> interleaved;
    juce::AudioBuffer<float> editorBlock;
};

SnapshotSession::SnapshotSession (Settings settingsToUse)
    : settings (std::move (settingsToUse))
{
}

SnapshotSession::~SnapshotSession() = default;

juce::File SnapshotSession::PictureFile (const OfflineInput& input, int mode) const
{
    return OutputFile (input, juce::String (ZeltoMeter::modeNames[mode]).toLowerCase(), "png");
}

juce::File SnapshotSession::OutputFile (const OfflineInput& input, const juce::String& what,
                                        const char* extension) const
{
    const auto name = input.stem.isEmpty() ? what : input.stem + "-" + what;
    return settings.outputDirectory.value_or (juce::File()).getChildFile (name + "." + extension);
}

std::vector<std::unique_ptr<SnapshotSession::Pass>>
    SnapshotSession::MakePasses (const OfflineInput& input) const
{
    // The pictures asked for, and the modes the report reads: the spectrum (with the meters) and
    // the tempo.
    juce::Array<int> modes;
    if (settings.outputDirectory.has_value())
        modes.addArray (settings.modes);
    if (settings.report && settings.editor)
    {
        modes.addIfNotAlreadyThere (spectrumMode);
        modes.addIfNotAlreadyThere (tempoMode);
    }
    modes.sort();

    std::vector<std::unique_ptr<Pass>> passes;
    for (const int mode : modes)
        passes.push_back (std::make_unique<Pass> (input.layout.EditorChannels(), input.sampleRate, mode,
                                                  settings.width, settings.height));
    return passes;
}

bool SnapshotSession::Run (OfflineInput& input, AnalysisReport& report, juce::String& error)
{
    std::optional<juce::int64> atFrames;
    if (settings.at.has_value())
        atFrames = (juce::int64) std::llround (*settings.at * input.sampleRate);

    const auto beyondTheEnd = [&] (juce::int64 length)
    {
        error = input.given + ": --at " + juce::String (*settings.at) + " lies beyond its end ("
                + juce::String ((double) length / input.sampleRate, 3) + " s)";
        return false;
    };

    if (atFrames.has_value() && input.readableFrames.has_value() && *atFrames > *input.readableFrames)
        return beyondTheEnd (*input.readableFrames);

    auto passes = MakePasses (input);
    const bool keepSeries = settings.outputDirectory.has_value()
                            && (settings.loudnessPicture || settings.seriesSeconds.has_value());
    Player player (input, passes, atFrames, keepSeries);
    int lastPercent = -1;

    const bool played = player.Play (
        [&] (double fraction)
        {
            const int percent = juce::jlimit (0, 100, (int) (100.0 * fraction));
            if (! settings.progress || percent == lastPercent)
                return;

            lastPercent = percent;
            const int filled = percent / 4;
            std::fprintf (stderr, "\r[%.*s%*s] %3d%% %s", filled, "#########################", 25 - filled,
                          "", percent, input.name.toRawUTF8());
            std::fflush (stderr);
        });

    if (settings.progress)
        std::fprintf (stderr, "\n");

    if (! played)
    {
        error = input.given + ": interrupted";
        return false;
    }

    if (atFrames.has_value() && player.position < *atFrames)
        return beyondTheEnd (player.inputLength.value_or (player.position));

    FillReport (input, player, report);
    return ! settings.outputDirectory.has_value() || WriteOutputs (input, player, report, error);
}

bool SnapshotSession::WriteOutputs (const OfflineInput& input, Player& player, const AnalysisReport& report,
                                    juce::String& error) const
{
    const auto png = [] (const juce::Image& image)
    {
        return [image] (juce::OutputStream& stream)
        { return juce::PNGImageFormat().writeImageToStream (image, stream); };
    };

    for (const auto& pass : player.passes)
    {
        if (! settings.modes.contains (pass->mode))
            continue;

        auto& editor = *pass->editor;
        if (! WriteWhole (PictureFile (input, pass->mode),
                          png (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f)), error))
            return false;
    }

    if (settings.loudnessPicture)
    {
        const LoudnessPicture::Settings picture { settings.width, settings.height, settings.targetLufs };
        if (! WriteWhole (OutputFile (input, "loudness", "png"),
                          png (LoudnessPicture::Draw (input.name, *report.measured, picture)), error))
            return false;
    }

    if (settings.seriesSeconds.has_value())
    {
        const auto csv = SeriesCsv (report.measured->series, *settings.seriesSeconds);
        if (! WriteWhole (
                OutputFile (input, "series", "csv"),
                [&csv] (juce::OutputStream& stream) { return stream.writeText (csv, false, false, "\n"); },
                error))
            return false;
    }

    return true;
}

juce::String SnapshotSession::SeriesCsv (const std::vector<FileMeasurement::Step>& series, double seconds)
{
    const auto cell = [] (std::optional<double> value)
    { return value.has_value() && std::isfinite (*value) ? juce::String (*value, 2) : juce::String(); };
    const auto db = [] (double linear) -> std::optional<double>
    {
        if (! (linear > 0.0))
            return std::nullopt;
        return 20.0 * std::log10 (linear);
    };

    juce::StringArray lines {
        "seconds,momentary_lufs,short_term_lufs,sample_peak_dbfs,true_peak_dbtp,rms_dbfs"
    };
    const auto steps = std::max<size_t> (1, (size_t) std::llround (seconds * 10.0));

    for (size_t first = 0; first < series.size(); first += steps)
    {
        const size_t last = std::min (series.size(), first + steps) - 1;
        double samplePeak = 0.0, truePeak = 0.0, energy = 0.0, duration = 0.0;

        for (size_t i = first; i <= last; ++i)
        {
            const double length = series[i].seconds - (i == 0 ? 0.0 : series[i - 1].seconds);
            samplePeak = std::max (samplePeak, series[i].samplePeak);
            truePeak = std::max (truePeak, series[i].truePeak);
            energy += series[i].meanSquare * length;
            duration += length;
        }

        lines.add (juce::String (series[last].seconds, 1) + "," + cell (series[last].momentaryLufs) + ","
                   + cell (series[last].shortTermLufs) + "," + cell (db (samplePeak)) + ","
                   + cell (db (truePeak)) + ","
                   + cell (duration > 0.0 ? db (std::sqrt (energy / duration)) : std::nullopt));
    }

    return lines.joinIntoString ("\n") + "\n";
}

void SnapshotSession::FillReport (const OfflineInput& input, Player& player, AnalysisReport& report) const
{
    report.file = input.given;
    report.format = input.format;
    report.sampleRate = input.sampleRate;
    report.channels = input.Channels();
    report.channelLayout =
        input.layout.Describe() + (input.layout.assumed ? " (assumed from the channel count)" : "");
    report.editorInput = input.layout.DescribeReduction();
    report.editorPlayed = settings.editor;
    report.lengthSamples = player.inputLength.has_value() ? player.inputLength : input.readableFrames;
    report.measured = player.measurement.Finish();
    report.analysedSamples = report.measured->frames;
    report.headerUnfinished = input.headerUnfinished;
    report.samplesAfterHeaderEnd = input.framesAfterClaimedEnd;

    // A header that claims more than the file holds, a decoder that ends early, or a stream that
    // has no end.
    const auto length = player.inputLength;
    if (input.claimedFrames.has_value())
        report.truncated = AnalysisReport::Truncation { input.claimedFrames,
                                                        length.value_or (input.readableFrames.value_or (0)) };
    else if (length.has_value() && input.readableFrames.has_value()
             && *length + input.lengthTolerance < *input.readableFrames)
        report.truncated = AnalysisReport::Truncation { input.readableFrames, *length };
    else if (length.has_value() && ! input.readableFrames.has_value())
        report.truncated = AnalysisReport::Truncation { std::nullopt, *length };

    for (const auto& pass : player.passes)
    {
        auto& engine = pass->processor.engine;

        if (pass->mode == spectrumMode)
        {
            report.main = AnalysisReport::Read (engine.mainMeter);
            report.harsh = AnalysisReport::Read (engine.harshMeter);
            report.sub = AnalysisReport::Read (engine.subMeter);
            report.spectrum = AnalysisReport::HighestPoint (engine.midSpectrum);

            for (int i = 0; i < 3; ++i)
                report.highestReadoutDb[i] = pass->highestReadoutDb[i];
        }

        if (pass->mode == tempoMode)
            report.tempo = AnalysisReport::HighestTempo (engine.bpmCountView, 60.0, 200.0);
    }
}

// Written to a temporary file beside the target and renamed over it: a file is there whole or not
// at all, and an interruption leaves neither the file nor the temporary one.
bool SnapshotSession::WriteWhole (const juce::File& file,
                                  const std::function<bool (juce::OutputStream&)>& write,
                                  juce::String& error) const
{
    juce::TemporaryFile temporary (file);
    bool written = false;

    {
        juce::FileOutputStream stream (temporary.getFile());
        written = stream.openedOk() && write (stream);
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }

    if (Interruption::Requested())
    {
        error = file.getFullPathName() + ": interrupted";
        return false;
    }

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = file.getFullPathName() + ": cannot be written";
        return false;
    }

    return true;
}
