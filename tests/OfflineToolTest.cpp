// The offline tool: its command line, its report on known signals, and the program itself as a
// user runs it (exit status, one-line errors, pictures, one JSON line per file).

#include "AnalysisReport.h"
#include "OfflineInput.h"
#include "OfflineOptions.h"
#include "Signals.h"
#include "SnapshotSession.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace
{
/** Writes a 32-bit float WAV of the given channels. */
juce::File WriteWav (const juce::File& file, double rate, const std::vector<std::vector<float>>& channels)
{
    file.deleteFile();
    juce::AudioBuffer<float> audio ((int) channels.size(), (int) channels[0].size());
    for (size_t ch = 0; ch < channels.size(); ++ch)
        audio.copyFrom ((int) ch, 0, channels[ch].data(), (int) channels[ch].size());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        new juce::FileOutputStream (file), rate, (unsigned int) channels.size(), 32, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

struct OptionCase
{
    juce::StringArray args;
    const char* errorContains;
};

TEST (OfflineTool, CommandLine)
{
    const OptionCase cases[] {
        { { "--size", "200x100", "--out", "x" }, "300x200 to 8192x8192" },
        { { "--size", "9000x450", "--out", "x" }, "300x200 to 8192x8192" },
        { { "--size", "wide", "--out", "x" }, "WxH" },
        { { "--mode", "spectrum,loud", "--out", "x" }, "unknown mode 'loud'" },
        { { "--at", "soon", "--report" }, "--at wants a number" },
        { { "a.wav" }, "nothing to do" },
        { { "--rate", "96000", "--report", "a.wav" }, "demo only" },
        { { "--frobnicate", "--report" }, "unknown option --frobnicate" },
        { { "--out" }, "--out needs a value" },
        { { "--mode", "bpm,spectrum", "--size", "1200x800", "--at", "2.5", "--report", "a.wav", "--input",
            "b.flac" },
          "" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto options = OfflineOptions::Parse (c.args, error);
        const auto where = c.args.joinIntoString (" ");

        if (*c.errorContains == 0)
        {
            EXPECT_TRUE (error.isEmpty()) << where << ": " << error;
            EXPECT_EQ (options.modes, (juce::Array<int> { 0, 5 }));
            EXPECT_EQ (options.width, 1200);
            EXPECT_EQ (*options.at, 2.5);
            EXPECT_EQ (options.inputs, (juce::StringArray { "a.wav", "b.flac" }));
        }
        else
        {
            EXPECT_TRUE (error.contains (c.errorContains)) << where << ": " << error;
            EXPECT_FALSE (error.containsChar ('\n')) << "one line";
        }
    }

    juce::String error;
    EXPECT_EQ (OfflineOptions::Parse ({ "--out", "x" }, error).modes.size(), 6) << "every mode by default";

    for (const char* option : { "--out", "--mode", "--size", "--at", "--report", "--rate", "--input",
                                "--help", "--version", "example" })
        EXPECT_TRUE (OfflineOptions::HelpText().contains (option)) << option;
}

class OfflineReport : public ::testing::Test
{
protected:
    AnalysisReport Analyse (const juce::File& file, std::optional<double> at = {})
    {
        juce::String error;
        auto input = OfflineInput::Open (file, error);
        EXPECT_NE (input, nullptr) << error;

        SnapshotSession session ({ { 0 }, 700, 450, at, std::nullopt, true, false });
        AnalysisReport report;
        EXPECT_TRUE (session.Run (*input, report, error)) << error;
        return report;
    }

    juce::TemporaryFile directory;
};

TEST_F (OfflineReport, SineAtMinus6dBFS)
{
    directory.getFile().createDirectory();
    const auto sine = signals::Sine (1000.0, 48000.0, 48000 * 10, std::pow (10.0f, -6.0f / 20.0f));
    const auto report =
        Analyse (WriteWav (directory.getFile().getChildFile ("sine.wav"), 48000.0, { sine, sine }));

    EXPECT_EQ (report.file, "sine.wav");
    EXPECT_EQ (report.sampleRate, 48000.0);
    EXPECT_EQ (report.channels, 2);
    EXPECT_EQ (report.lengthSamples, 480000);
    ASSERT_TRUE (report.main.has_value());
    EXPECT_NEAR (*report.main->heldPeakDb, -6.0, 0.05);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (*report.main->peakDb[ch], -6.0, 0.05);
        EXPECT_NEAR (*report.main->rmsDb[ch], -6.0, 0.1);
    }

    ASSERT_TRUE (report.spectrum.has_value());
    EXPECT_NEAR (report.spectrum->frequency, 1000.0, 20.0);
    EXPECT_GT (report.spectrum->level, 0.5);

    const auto json = juce::JSON::parse (report.ToJson());
    EXPECT_EQ ((double) json["meters"]["main"]["heldPeakDb"],
               std::round (*report.main->heldPeakDb * 100.0) / 100.0);
    EXPECT_EQ ((int) json["channels"], 2);
    EXPECT_TRUE (json["meters"]["sub"]["channels"][0]["heldPeakDb"].isDouble());
}

TEST_F (OfflineReport, MonoClickTrackAt120Bpm)
{
    directory.getFile().createDirectory();
    const auto clicks = signals::ClickTrack (120.0, 44100.0, 44100 * 14);
    const auto report =
        Analyse (WriteWav (directory.getFile().getChildFile ("clicks.wav"), 44100.0, { clicks }));

    EXPECT_EQ (report.channels, 1);
    ASSERT_TRUE (report.tempo.has_value());
    EXPECT_NEAR (report.tempo->frequency, 120.0, 3.0);
    EXPECT_EQ (*report.main->heldPeakDb, 0.0) << "full-scale clicks";
}

TEST_F (OfflineReport, StopsWhereAsked)
{
    directory.getFile().createDirectory();
    const auto file = WriteWav (directory.getFile().getChildFile ("late.wav"), 48000.0,
                                { signals::Sine (200.0, 48000.0, 48000 * 3, 0.0f) });
    auto quiet = Analyse (file, 1.5);
    EXPECT_EQ (quiet.analysedSeconds, 1.5);
    EXPECT_FALSE (quiet.main->heldPeakDb.has_value()) << "silence holds nothing";

    juce::String error;
    auto input = OfflineInput::Open (file, error);
    SnapshotSession session ({ { 0 }, 700, 450, 4.0, std::nullopt, true, false });
    AnalysisReport report;
    EXPECT_FALSE (session.Run (*input, report, error));
    EXPECT_TRUE (error.contains ("beyond its end")) << error;
}

/** The program as a user runs it. */
struct Run
{
    int exitCode;
    juce::String output;
};

Run RunTool (const juce::StringArray& args, bool withErrors)
{
    juce::ChildProcess process;
    juce::StringArray command { ZELTO_SNAPSHOT_TOOL };
    command.addArray (args);
    EXPECT_TRUE (process.start (command, juce::ChildProcess::wantStdOut
                                             | (withErrors ? juce::ChildProcess::wantStdErr : 0)));
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

TEST_F (OfflineReport, TheProgram)
{
    const auto dir = directory.getFile();
    dir.createDirectory();
    const auto quiet = signals::Sine (440.0, 48000.0, 24000, 0.25f);
    const auto a = WriteWav (dir.getChildFile ("a.wav"), 48000.0, { quiet, quiet });
    const auto b = WriteWav (dir.getChildFile ("b.wav"), 96000.0, { quiet });
    const auto pictures = dir.getChildFile ("pictures");

    const auto batch = RunTool ({ "--report", "--mode", "spectrum,stereo", "--out",
                                  pictures.getFullPathName(), a.getFullPathName(), b.getFullPathName() },
                                false);
    EXPECT_EQ (batch.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (batch.output.trim());
    ASSERT_EQ (lines.size(), 2) << batch.output;
    EXPECT_EQ (juce::JSON::parse (lines[0])["file"].toString(), "a.wav");
    EXPECT_EQ ((double) juce::JSON::parse (lines[1])["sampleRate"], 96000.0);

    for (const char* name : { "a-spectrum.png", "a-stereo.png", "b-spectrum.png", "b-stereo.png" })
    {
        const auto image = juce::ImageFileFormat::loadFrom (pictures.getChildFile (name));
        EXPECT_EQ (image.getWidth(), 700) << name;
        EXPECT_EQ (image.getHeight(), 450) << name;
    }
    EXPECT_EQ (pictures.getNumberOfChildFiles (juce::File::findFiles), 4) << "no temporary file left";

    const auto missing =
        RunTool ({ "--report", dir.getChildFile ("none.wav").getFullPathName(), a.getFullPathName() }, true);
    EXPECT_EQ (missing.exitCode, 1) << "one input could not be analysed";
    EXPECT_TRUE (missing.output.contains ("none.wav: no such file")) << missing.output;
    EXPECT_TRUE (missing.output.contains ("\"a.wav\"")) << "the others are still analysed";

    const auto wrong = RunTool ({ "--size", "100x100", "--out", pictures.getFullPathName() }, true);
    EXPECT_EQ (wrong.exitCode, 2);
    EXPECT_EQ (juce::StringArray::fromLines (wrong.output.trim()).size(), 1) << wrong.output;

    EXPECT_EQ (RunTool ({ "--version" }, false).output.trim(), "zelto-snapshot " JucePlugin_VersionString);
    EXPECT_TRUE (RunTool ({ "--help" }, false).output.contains ("--report"));
}
} // namespace
