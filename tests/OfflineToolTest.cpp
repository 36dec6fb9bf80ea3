// The offline tool: its command line, its report on known signals, the files a user may have
// (every format libsndfile reads, whatever the name says; cut short; with lying headers; empty; a
// directory; more than two channels; samples that are not numbers), and the program itself as a
// user runs it (exit statuses, one-line messages, pictures, one JSON line per file, interruption).

#include "AnalysisReport.h"
#include "AudioFiles.h"
#include "Emulation.h"
#include "LoudnessPicture.h"
#include "OfflineInput.h"
#include "OfflineOptions.h"
#include "Signals.h"
#include "SnapshotSession.h"
#include "plugin/PluginEditor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

// Tests the offline analysis tool at three levels. OfflineOptions::Parse is checked against good
// and bad command lines. OfflineInput::Open and SnapshotSession::Run are checked on generated and
// damaged audio files, with the AnalysisReport fields checked against numbers that follow from
// each signal. LoudnessPicture is drawn and checked pixel by pixel. Finally the built executable
// is started through posix_spawnp with its standard output and error redirected to files, so exit
// statuses, report lines and signal handling can be read back. Each fixture test writes its files
// into its own temporary directory, and relative paths given to the program are resolved there.
extern char** environ;

namespace
{
// 32-bit float WAV keeps the generated samples as they are, so most level checks can use tight
// tolerances.
constexpr int wavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// One command line and a text its single error must contain; an empty text marks the one line that
// is meant to parse.
struct OptionCase
{
    juce::StringArray args;
    const char* errorContains;
};

TEST (OfflineTool, CommandLine)
{
    // Ranges, empty values, unknown words, options that need --out or --report, and inputs named
    // "-" or "" are each tried once. The last case sets every checked field, so one success branch
    // can check them all.
    const OptionCase cases[] {
        { { "--size", "200x100", "--out", "x" }, "300x200 to 8192x8192" },
        { { "--size", "9000x450", "--out", "x" }, "300x200 to 8192x8192" },
        { { "--size", "wide", "--out", "x" }, "WxH" },
        { { "--size", "", "--out", "x" }, "WxH" },
        { { "--mode", "spectrum,loud", "--out", "x" }, "unknown mode 'loud'" },
        { { "--mode", "", "--out", "x" }, "--mode wants at least one mode" },
        { { "--mode", " ", "--out", "x" }, "--mode wants at least one mode" },
        { { "--mode", "spectrum,", "--out", "x" }, "unknown mode ''" },
        { { "--at", "soon", "--report" }, "--at wants a number" },
        { { "--at", "", "--report" }, "--at wants a number" },
        { { "--out", "" }, "--out wants a directory" },
        { { "--report", "--input", "" }, "empty name" },
        { { "--report", "" }, "empty name" },
        { { "--report", "-" }, "standard input" },
        { { "a.wav" }, "nothing to do" },
        { { "--rate", "96000", "--report", "a.wav" }, "demo only" },
        { { "--frobnicate", "--report" }, "unknown option --frobnicate" },
        { { "-x", "--report" }, "unknown option -x" },
        { { "--out" }, "--out needs a value" },
        { { "--measure-only", "--out", "x" }, "--measure-only draws no pictures" },
        { { "--series", "1", "--report" }, "--series writes its CSV next to the pictures" },
        { { "--series", "0.05", "--out", "x" }, "--series wants a number from 0.1" },
        { { "--target", "5", "--out", "x" }, "--target wants a number from -70 to 0" },
        { { "--jobs", "0", "--report" }, "--jobs wants a number from 1" },
        { { "--mode", "bpm,spectrum", "--size", "1200x800", "--at", "2.5", "--report", "a.wav", "--input",
            "b.flac" },
          "" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto options = OfflineOptions::Parse (c.args, error);
        const auto where = c.args.joinIntoString (" ");

        // Only the last case reaches this branch: "bpm,spectrum" must come back as modes 0 and 5,
        // and "1200x800" as width 1200.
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
            // Each error must be a single line, since the program prints it as one message on
            // standard error.
            EXPECT_FALSE (error.containsChar ('\n')) << "one line";
        }
    }

    juce::String error;
    // With no --mode, all six modes are drawn.
    EXPECT_EQ (OfflineOptions::Parse ({ "--out", "x" }, error).modes.size(), 6) << "every mode by default";

    // After "--" a name that starts with dashes is taken as an input, but "-" is still refused as
    // standard input rather than read as a file.
    OfflineOptions::Parse ({ "--report", "--", "--odd name.wav", "-" }, error);
    EXPECT_TRUE (error.contains ("standard input")) << "'-' stays standard input after --: " << error;
    EXPECT_EQ (OfflineOptions::Parse ({ "--report", "--", "--odd.wav", "--help" }, error).inputs,
               (juce::StringArray { "--odd.wav", "--help" }))
        << "-- ends the options";
    EXPECT_TRUE (error.isEmpty()) << error;

    // A batch's processes get one input each, and the same settings otherwise.
    const auto batch = OfflineOptions::Parse ({ "--mode", "low,loudness", "--size", "900x500", "--at", "12.5",
                                                "--series", "2", "--target", "-14", "--report", "--out",
                                                "shots", "--jobs", "4", "a.wav", "b.wav" },
                                              error);
    ASSERT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (batch.jobs, 4);
    EXPECT_TRUE (batch.loudnessPicture);
    // ArgumentsFor builds the command line for one process of a batch. Parsing it again must give
    // back the batch's settings, with a single input, jobs reset to 1 and quiet set.
    const auto child = OfflineOptions::Parse (batch.ArgumentsFor ("b.wav"), error);
    ASSERT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (child.inputs, juce::StringArray { "b.wav" });
    EXPECT_EQ (child.modes, batch.modes);
    EXPECT_EQ (child.loudnessPicture, batch.loudnessPicture);
    EXPECT_EQ (child.width, 900);
    EXPECT_EQ (child.height, 500);
    EXPECT_EQ (*child.at, 12.5);
    EXPECT_EQ (*child.seriesSeconds, 2.0);
    EXPECT_EQ (child.targetLufs, -14.0);
    EXPECT_EQ (child.outputDirectory, batch.outputDirectory);
    // Each child runs quietly, and --report survives the round trip while --measure-only is not
    // added.
    EXPECT_TRUE (child.report && ! child.measureOnly && child.quiet);
    EXPECT_EQ (child.jobs, 1);

    // Every option, the mode name "loudness", and the words "example", "Exit status", "truncated"
    // and "143" must each appear somewhere in the help text.
    for (const char* option : { "--out", "--mode", "--size", "--at", "--report", "--rate", "--input",
                                "--series", "--target", "--jobs", "--quiet", "loudness", "--help",
                                "--version", "example", "Exit status", "truncated", "143" })
        EXPECT_TRUE (OfflineOptions::HelpText().contains (option)) << option;

    // The help text is written out, not made from the code's values: these must match them.
    using Editor = OrvantaZeltoMeterAudioProcessorEditor;
    // Builds the size range from the editor's own constants, for example "300x200 to 8192x8192" if
    // those are its values. If the editor's limits change, the help text has to be edited to
    // match.
    const auto limits = juce::String (Editor::minimumWidth) + "x" + juce::String (Editor::minimumHeight)
                        + " to " + juce::String (Editor::maximumSize) + "x"
                        + juce::String (Editor::maximumSize);
    for (const auto& fact : { limits, "schema version " + juce::String (AnalysisReport::schemaVersion),
                              "every core, " + juce::String (juce::SystemStats::getNumCpus()) + " here" })
        EXPECT_TRUE (OfflineOptions::HelpText().contains (fact)) << fact;
}

// Fixture that gives each test a fresh temporary directory and a helper that runs one file through
// a SnapshotSession in report mode.
class OfflineReport : public ::testing::Test
{
protected:
    // TemporaryFile only names a path, so the directory is created here before any test writes
    // into it.
    void SetUp() override { directory.getFile().createDirectory(); }

    juce::File File (const juce::String& name) const { return directory.getFile().getChildFile (name); }

    /** The report of a file; without the editor, only its measurements (much faster). */
    AnalysisReport Analyse (const juce::File& file, std::optional<double> at = {},
                            juce::Array<int> modes = { 0 }, bool editor = true)
    {
        juce::String error;
        // If opening fails, the error is recorded as a test failure and an empty report is
        // returned, so later EXPECTs fail on the empty report.
        auto input = OfflineInput::Open (file.getFullPathName(), error);
        EXPECT_NE (input, nullptr) << error;
        if (input == nullptr)
            return {};

        SnapshotSession::Settings settings;
        settings.modes = modes;
        settings.at = at;
        settings.report = true;
        // With editor false the session skips the editor, leaving the measured figures and none of
        // the meter or spectrum readings.
        settings.editor = editor;
        SnapshotSession session (settings);
        AnalysisReport report;
        EXPECT_TRUE (session.Run (*input, report, error)) << error;
        return report;
    }

    // The path lives as long as the fixture; every File() name is a child of it.
    juce::TemporaryFile directory;
};

TEST_F (OfflineReport, SineAtMinus6dBFS)
{
    // Amplitude 10^(-6/20), about 0.501, which is -6 dBFS. The file is 10 s at 48 kHz, so 480000
    // frames per channel.
    const auto sine = signals::Sine (1000.0, 48000.0, 48000 * 10, std::pow (10.0f, -6.0f / 20.0f));
    const auto report = Analyse (audiofiles::Write (File ("sine.wav"), wavFloat, 48000.0, { sine, sine }));

    EXPECT_EQ (report.file, File ("sine.wav").getFullPathName()) << "the input as given";
    EXPECT_EQ (report.sampleRate, 48000.0);
    EXPECT_EQ (report.channels, 2);
    EXPECT_EQ (*report.lengthSamples, 480000);
    EXPECT_EQ (report.analysedSamples, 480000);
    EXPECT_FALSE (report.truncated.has_value());

    // The file's own figures: a sine's plain RMS is 3.01 dB below its peak.
    const auto& measured = *report.measured;
    EXPECT_NEAR (*measured.samplePeakDbfs, -6.0, 0.01);
    // For a sine, RMS is peak divided by the square root of 2, so -6 - 3.01 = -9.01 dBFS.
    EXPECT_NEAR (*measured.channels[0].rmsDbfs, -9.01, 0.01);
    // A stereo 1 kHz sine at -6 dBFS reads about -6 LUFS, which other tests here also rely on.
    EXPECT_NEAR (*measured.integratedLufs, -6.0, 0.1);
    EXPECT_NEAR (measured.strongest->frequencyHz, 1000.0, 0.5);

    // The editor's: the meters' RMS is sine-referenced, so it reads the peak level.
    ASSERT_TRUE (report.main.has_value());
    EXPECT_NEAR (*report.main->readoutDb, -6.0, 0.05);
    EXPECT_NEAR (*report.highestReadoutDb[0], -6.0, 0.05);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (*report.main->peakDb[ch], -6.0, 0.05);
        EXPECT_NEAR (*report.main->rmsDb[ch], -6.0, 0.1);
    }

    ASSERT_TRUE (report.spectrum.has_value());
    EXPECT_NEAR (report.spectrum->where, 1000.0, 20.0);

    // Round-trips through ToJson to check the field names a script would read.
    const auto json = juce::JSON::parse (report.ToJson());
    EXPECT_EQ ((int) json["schemaVersion"], AnalysisReport::schemaVersion);
    // The JSON rounds readings to two decimals, so the expected value is rounded the same way, for
    // example -6.0037 becoming -6.0.
    EXPECT_EQ ((double) json["editorAtEnd"]["meters"]["main"]["readoutDb"],
               std::round (*report.main->readoutDb * 100.0) / 100.0);
    EXPECT_EQ ((double) json["measured"]["samplePeakDbfs"], -6.0);
    EXPECT_EQ (json["measured"]["channels"].size(), 2);
    // A file that was not cut short has no "truncated" key at all, not a null or false.
    EXPECT_TRUE (json["truncated"].isVoid());
    EXPECT_EQ (json["editorInput"].toString(), "left and right, as they are");
}

TEST_F (OfflineReport, MonoClickTrackAt120Bpm)
{
    // At 120 bpm there are two clicks a second, so 14 s gives 28 clicks. Modes {0, 5} add the
    // tempo reading to the spectrum.
    const auto clicks = signals::ClickTrack (120.0, 44100.0, 44100 * 14);
    const auto report = Analyse (
        audiofiles::Write (File ("clicks.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100.0, { clicks }), {},
        { 0, 5 });

    EXPECT_EQ (report.channels, 1);
    EXPECT_EQ (report.editorInput, "mono, as it is");
    ASSERT_TRUE (report.tempo.has_value());
    EXPECT_NEAR (report.tempo->where, 120.0, 3.0);
    EXPECT_NEAR (*report.main->readoutDb, 0.0, 0.01) << "full-scale clicks";

    // 16-bit full scale is 32767/32768: every click sample is clipped, in one run per click.
    EXPECT_EQ (report.measured->channels[0].clippedRuns, 28);
    EXPECT_EQ (report.measured->channels[0].clippedSamples, 28 * 48);
}

TEST_F (OfflineReport, TheEditorAtTheEndAndTheHighestReadout)
{
    // Loud noise for a second, then silence: the "Harsh" meter's hold of 5 s has ended by the end
    // of the file, and its bars have fallen out of sight.
    auto noise = signals::Noise (48000, 7u);
    // One second of noise, then zero padding up to 9 s, so the last 8 s are silent.
    noise.resize (48000 * 9, 0.0f);
    const auto report = Analyse (audiofiles::Write (File ("burst.wav"), wavFloat, 48000.0, { noise, noise }));

    ASSERT_TRUE (report.harsh.has_value());
    EXPECT_FALSE (report.harsh->readoutDb.has_value()) << "no held line is drawn any more";
    // A bar that is not drawn is reported as absent rather than as a floor value.
    EXPECT_FALSE (report.harsh->peakDb[0].has_value()) << "a bar that is not drawn is null, not -220 dB";
    ASSERT_TRUE (report.highestReadoutDb[1].has_value());
    // Index 1 is the "Harsh" meter's highest readout. It keeps what was seen during the burst even
    // though the display has since cleared.
    EXPECT_GT (*report.highestReadoutDb[1], -3.0)
        << "the burst's peak above 632 Hz, as the readout showed it";
    EXPECT_NEAR (*report.highestReadoutDb[0], *report.measured->samplePeakDbfs, 0.05);

    // Stopping at 0 measures nothing and the editor shows nothing.
    const auto nothing = Analyse (File ("burst.wav"), 0.0);
    // An at of 0.0 stops before the first sample: nothing is read, and every level is absent
    // rather than minus infinity.
    EXPECT_EQ (nothing.analysedSamples, 0);
    EXPECT_FALSE (nothing.measured->samplePeakDbfs.has_value());
    EXPECT_FALSE (nothing.measured->integratedLufs.has_value());
    EXPECT_FALSE (nothing.measured->channels[0].dcOffset.has_value());
    EXPECT_FALSE (nothing.main->readoutDb.has_value());
    EXPECT_FALSE (nothing.highestReadoutDb[0].has_value());
    EXPECT_FALSE (nothing.spectrum.has_value());
}

TEST_F (OfflineReport, LoudnessPictureAndSeries)
{
    // Two seconds of a -6 dBFS sine, then two of silence, then two of the sine 12 dB lower.
    auto sine = signals::Sine (1000.0, 48000.0, 48000 * 6, 0.5f);
    // Samples 96000 to 191999 (seconds 2 to 4) are silenced. From 192000 on, the 0.5 amplitude is
    // scaled to 0.125, which is -18.06 dBFS, 12 dB lower.
    for (size_t i = 96000; i < sine.size(); ++i)
        sine[i] = i < 192000 ? 0.0f : sine[i] * 0.25f;
    const auto file = audiofiles::Write (File ("steps.wav"), wavFloat, 48000.0, { sine, sine });

    juce::String error;
    auto input = OfflineInput::Open (file.getFullPathName(), error);
    const auto pictures = File ("pictures");
    pictures.createDirectory();
    SnapshotSession::Settings settings;
    settings.width = 800;
    settings.height = 400;
    settings.outputDirectory = pictures;
    settings.report = true;
    settings.editor = false;
    settings.loudnessPicture = true;
    // A series of 1 s asks for one CSV row per second. The session writes it next to the picture
    // in outputDirectory.
    settings.seriesSeconds = 1.0;
    SnapshotSession session (settings);
    AnalysisReport report;
    ASSERT_TRUE (session.Run (*input, report, error)) << error;

    const auto image = juce::ImageFileFormat::loadFrom (pictures.getChildFile ("steps-loudness.png"));
    EXPECT_EQ (image.getWidth(), 800);
    EXPECT_EQ (image.getHeight(), 400);
    // Counts pixels of one exact colour, which this test takes to be the short-term loudness
    // trace. More than 300 such pixels means a line was drawn across the 800-pixel width.
    int traced = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            traced += image.getPixelAt (x, y).getARGB() == 0xffbbff00u ? 1 : 0;
    EXPECT_GT (traced, 300) << "the short-term loudness is drawn";

    // One line a second: the loudness of the window ending there, the interval's peaks and RMS.
    const auto lines =
        juce::StringArray::fromLines (pictures.getChildFile ("steps-series.csv").loadFileAsString().trim());
    // A header plus six rows, for seconds 1 to 6 of the 6-second file.
    ASSERT_EQ (lines.size(), 7);
    EXPECT_EQ (lines[0], "seconds,momentary_lufs,short_term_lufs,sample_peak_dbfs,true_peak_dbtp,rms_dbfs");
    const auto row = [&] (int i) { return juce::StringArray::fromTokens (lines[i], ",", ""); };
    // Row 2 ends at 2.0 s and covers the second from 1 to 2 s, which is all sine: peak -6.02,
    // plain RMS -9.03.
    EXPECT_EQ (row (2)[0], "2.0");
    EXPECT_NEAR (row (2)[1].getDoubleValue(), -6.0, 0.2) << "momentary loudness of a stereo sine at -6 dBFS";
    EXPECT_NEAR (row (2)[3].getDoubleValue(), -6.02, 0.01);
    EXPECT_NEAR (row (2)[5].getDoubleValue(), -9.03, 0.01) << "plain RMS";
    // Row 4 covers 3 to 4 s, which is all silence. The loudness and peak cells are left empty
    // rather than given as a number.
    EXPECT_TRUE (row (4)[1].isEmpty()) << "the momentary loudness of silence is not a number";
    EXPECT_TRUE (row (4)[3].isEmpty());
    // Row 6 covers 5 to 6 s, where the sine is at 0.125, so its peak is -18.06 dBFS.
    EXPECT_NEAR (row (6)[3].getDoubleValue(), -18.06, 0.01);
}

TEST (LoudnessPicture, LevelsAreSignedAndZeroHasNoSign)
{
    // Each case gives a value, a number of decimals and the expected text. Anything that rounds to
    // zero is written without a sign, even -0.0 and -0.04. Other values carry a sign, + for
    // positive.
    const std::tuple<double, int, const char*> cases[] {
        { -0.0, 0, "0" }, { -0.4, 0, "0" },  { -0.04, 1, "0.0" },    { 0.04, 1, "0.0" },
        { 5.0, 0, "+5" }, { -5.0, 0, "-5" }, { -23.04, 1, "-23.0" }, { 0.3, 1, "+0.3" },
    };

    for (const auto& [value, decimals, text] : cases)
        EXPECT_EQ (LoudnessPicture::Db (value, decimals), text) << value << " to " << decimals << " decimals";
}

TEST (LoudnessPicture, TwoHoursKeepTheLegendOffTheData)
{
    // Two hours of readings that swing 10 LU every 100 ms, a true peak above the ceiling
    // throughout: the momentary loudness is a solid band, and no letter of the legend, the
    // labels or the title may touch it. The letters are found in the same picture drawn
    // without the loudness.
    FileMeasurement::Figures figures, lettersOnly;
    // 72000 readings at 0.1 s steps make 7200 s, two hours.
    for (int i = 1; i <= 72000; ++i)
    {
        // Fields in the order of the CSV columns: seconds, momentary, short-term, sample peak,
        // true peak, RMS. Momentary alternates between -20 and -30 at each reading, so at this
        // density it fills a band.
        figures.series.push_back ({ i / 10.0, i % 2 == 0 ? -20.0 : -30.0, -25.0, 1.0, 1.5, 0.01 });
        // The same readings without loudness, so this picture has the same axes and text but no
        // loudness band. Any grey found in it is text or grid.
        lettersOnly.series.push_back ({ i / 10.0, std::nullopt, std::nullopt, 1.0, 1.5, 0.01 });
    }

    const auto image = LoudnessPicture::Draw ("long.wav", figures, {});
    const auto letters = LoudnessPicture::Draw ("long.wav", lettersOnly, {});
    // Treats a pixel as data if it has one of the two loudness colours. Points outside the picture
    // count as not data, so the neighbour checks below can step past the edges.
    const auto isData = [&] (int x, int y)
    {
        if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
            return false;
        const auto argb = image.getPixelAt (x, y).getARGB();
        return argb == 0xff6f9020u || argb == 0xffbbff00u;
    };
    // Text is grey on the background, its edges blended; the grid is one grey of its own.
    const auto isLetter = [&] (int x, int y)
    {
        // Equal red, green and blue within a band of greys, with the grid's grey excluded, picks
        // out text and its blended edges.
        const auto c = letters.getPixelAt (x, y);
        return c.getRed() == c.getGreen() && c.getGreen() == c.getBlue() && c.getRed() > 0x18
               && c.getRed() <= 0xb0 && c.getRed() != 0x30;
    };

    int data = 0, letterPixels = 0, touching = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            data += isData (x, y) ? 1 : 0;
            if (! isLetter (x, y))
                continue;
            ++letterPixels;
            // A text pixel counts as touching if the loudness picture has data on it or on any of
            // its four direct neighbours.
            touching += isData (x, y) || isData (x - 1, y) || isData (x + 1, y) || isData (x, y - 1)
                                || isData (x, y + 1)
                            ? 1
                            : 0;
        }
    }

    EXPECT_GT (data, 20000) << "the loudness is drawn";
    EXPECT_GT (letterPixels, 1000) << "the text is drawn";
    EXPECT_EQ (touching, 0) << "pixels of text on or beside the data";
}

TEST_F (OfflineReport, StopsWhereAsked)
{
    // The sine has zero amplitude, so the 3-second file is pure silence.
    const auto file = audiofiles::Write (File ("late.wav"), wavFloat, 48000.0,
                                         { signals::Sine (200.0, 48000.0, 48000 * 3, 0.0f) });
    // Stopping at 1.5 s reads 1.5 x 48000 = 72000 samples.
    const auto quiet = Analyse (file, 1.5);
    EXPECT_EQ (quiet.analysedSamples, 72000);
    EXPECT_FALSE (quiet.main->readoutDb.has_value()) << "silence holds nothing";

    juce::String error;
    auto input = OfflineInput::Open (file.getFullPathName(), error);
    SnapshotSession::Settings settings;
    settings.modes = { 0 };
    // 4.0 s lies past the 3 s file, so Run must fail with a message rather than stop at the end.
    settings.at = 4.0;
    settings.report = true;
    SnapshotSession session (settings);
    AnalysisReport report;
    EXPECT_FALSE (session.Run (*input, report, error));
    EXPECT_TRUE (error.contains ("beyond its end")) << error;
}

TEST_F (OfflineReport, FormatsFoundByContent)
{
    struct Case
    {
        int format;
        const char* name; // deliberately not the format's own extension
        const char* formatContains;
        double peakTolerance;
    };

    // Each name carries another format's extension or none, so the format can only come from the
    // file's contents. Lossy codecs get a 0.5 dB tolerance; lossless ones get 0.01.
    const Case cases[] {
        { SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "flac.wav", "FLAC", 0.01 },
        { SF_FORMAT_OGG | SF_FORMAT_VORBIS, "vorbis.oga", "Vorbis", 0.5 },
        { SF_FORMAT_OGG | SF_FORMAT_OPUS, "opus.ogg", "Opus", 0.5 },
        { SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "mpeg.flac", "MPEG", 0.5 },
        { SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "aiff.wav", "AIFF", 0.01 },
        { SF_FORMAT_CAF | SF_FORMAT_FLOAT, "caf.aiff", "CAF", 0.01 },
        { SF_FORMAT_W64 | SF_FORMAT_PCM_24, "w64.wav", "W64", 0.01 },
        { SF_FORMAT_RF64 | SF_FORMAT_PCM_32, "rf64.wav", "RF64", 0.01 },
        { SF_FORMAT_WAV | SF_FORMAT_DOUBLE, "double.bin", "WAV", 0.01 },
    };

    const auto sine = signals::Sine (997.0, 48000.0, 48000 * 4, 0.5f);

    for (const auto& c : cases)
    {
        const auto file = audiofiles::Write (File (c.name), c.format, 48000.0, { sine, sine });
        // Stops the test when this build's libsndfile cannot write one of the formats, rather than
        // reporting the reader wrongly.
        ASSERT_TRUE (file.existsAsFile()) << c.name << ": libsndfile cannot write it here";
        const auto report = Analyse (file, {}, { 0 }, false);

        EXPECT_TRUE (report.format.contains (c.formatContains)) << c.name << ": " << report.format;
        ASSERT_TRUE (report.measured.has_value()) << c.name;
        // An amplitude of 0.5 is -6.02 dBFS.
        EXPECT_NEAR (*report.measured->samplePeakDbfs, -6.02, c.peakTolerance) << c.name;
        // The integrated loudness gets 0.1 LU more tolerance than the peak.
        EXPECT_NEAR (*report.measured->integratedLufs, -6.02, c.peakTolerance + 0.1) << c.name;
        // The length is checked to within 0.1 s rather than exactly, since lossy codecs may change
        // the sample count slightly.
        EXPECT_NEAR ((double) report.analysedSamples / 48000.0, 4.0, 0.1) << c.name;
    }
}

TEST_F (OfflineReport, FilesCutShortAreAnalysedAsFarAsTheyGo)
{
    struct Case
    {
        int format;
        const char* name;
        bool headerTellsLength;
    };

    // All cases but Ogg have a header that states the length. For Ogg, headerSamples is expected
    // to stay absent.
    const Case cases[] { { SF_FORMAT_WAV | SF_FORMAT_PCM_16, "cut.wav", true },
                         { SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "cut.aiff", true },
                         { SF_FORMAT_RF64 | SF_FORMAT_FLOAT, "cut.rf64", true },
                         { SF_FORMAT_W64 | SF_FORMAT_PCM_16, "cut.w64", true },
                         { SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "cut.flac", true },
                         { SF_FORMAT_OGG | SF_FORMAT_VORBIS, "cut.ogg", false } };

    const auto noise = signals::Noise (48000 * 6, 3u);

    for (const auto& c : cases)
    {
        const auto file = audiofiles::Write (File (c.name), c.format, 48000.0, { noise, noise });
        // After the cut, the checks below expect the 6-second file to keep between 1 and 3 s of
        // audio.
        audiofiles::Truncate (file, 0.4);
        const auto report = Analyse (file, {}, { 0 }, false);

        ASSERT_TRUE (report.truncated.has_value()) << c.name;
        EXPECT_EQ (report.truncated->headerSamples.has_value(), c.headerTellsLength) << c.name;
        // When the header tells a length, it must be the full 288000 frames. value_or makes the
        // check pass when no length is given.
        EXPECT_EQ (report.truncated->headerSamples.value_or (48000 * 6), 48000 * 6) << c.name;
        // What was read, what the data holds and the reported length must all be the same number
        // of frames.
        EXPECT_EQ (report.truncated->dataSamples, report.analysedSamples) << c.name;
        EXPECT_GT (report.analysedSamples, 48000) << c.name;
        EXPECT_LT (report.analysedSamples, 48000 * 3) << c.name;
        EXPECT_EQ (*report.lengthSamples, report.analysedSamples) << c.name;
    }

    // A 2 kB file whose header claims a billion samples: the 512 it holds are analysed, no more.
    const auto liar =
        Analyse (juce::File (ZELTO_OFFLINE_REGRESSIONS).getChildFile ("wav-header-claims-12-hours.wav"), {},
                 { 0 }, false);
    // The regression file's header claims 1073741820 frames, but only 512 frames of data follow
    // it. The reader stops at the data and reports both counts.
    EXPECT_EQ (liar.analysedSamples, 512);
    EXPECT_EQ (*liar.truncated->headerSamples, 1073741820);
    EXPECT_EQ (liar.truncated->dataSamples, 512);
}

/** Overwrites bytes of a file: a header's length field, as a recorder or a faulty writer left it. */
void Patch (const juce::File& file, juce::int64 offset, juce::uint64 value, int bytes)
{
    // The whole file is read into memory, changed, and written back in one piece.
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // Writes value little-endian, low byte first. For example, 192000 over 4 bytes gives 00 EE 02
    // 00. The offset and byte count must lie inside the file.
    for (int i = 0; i < bytes; ++i)
        static_cast<juce::uint8*> (data.getData())[offset + i] = (juce::uint8) (value >> (8 * i));
    file.replaceWithData (data.getData(), data.getSize());
}

/** Where a four-letter name (a chunk) first occurs in a file. */
juce::int64 Find (const juce::File& file, const char* name)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto* bytes = static_cast<const char*> (data.getData());
    // A linear scan that returns the first match, or -1 if there is none. A chunk name in the
    // header comes before the audio, so a match inside the audio data is not reached first.
    for (size_t i = 0; i + 4 <= data.getSize(); ++i)
        if (std::memcmp (bytes + i, name, 4) == 0)
            return (juce::int64) i;
    return -1;
}

TEST_F (OfflineReport, HeadersThatWereNeverFinishedOrClaimTooLittle)
{
    // Ten seconds of a sine, 16-bit stereo, in each container, its header then damaged.
    const auto sine = signals::Sine (1000.0, 48000.0, 48000 * 10, 0.5f);
    // All containers get the same 10 s, 16-bit stereo sine: 480000 frames of 4 bytes each.
    const auto make = [&] (const char* name, int container) {
        return audiofiles::Write (File (name), container | SF_FORMAT_PCM_16, 48000.0, { sine, sine });
    };

    // The chunk to find and the size field to overwrite, relative to that chunk. Then the expected
    // outcome: whether the header counts as unfinished, how many frames are analysed, and how many
    // lie past the header's stated end.
    struct Case
    {
        const char* name;
        int container;
        const char* chunk;
        int fieldOffset, fieldBytes;
        juce::uint64 value;
        bool unfinished;
        juce::int64 analysed;
        std::optional<juce::int64> after;
    };

    // A data size of 0 or all ones means the header was never finished, so all 480000 frames are
    // still read. short.wav claims 192000 bytes, which is 48000 frames, leaving 432000 frames
    // after the stated end. whole.wav claims exactly 1920000 bytes, so nothing is left over.
    const Case cases[] {
        { "zero.wav", SF_FORMAT_WAV, "data", 4, 4, 0, true, 480000, {} },
        { "ones.wav", SF_FORMAT_WAV, "data", 4, 4, 0xffffffffu, true, 480000, {} },
        { "zero.rf64", SF_FORMAT_RF64, "ds64", 16, 8, 0, true, 480000, {} },
        { "zero.w64", SF_FORMAT_W64, "data", 16, 8, 0, true, 480000, {} },
        { "short.wav", SF_FORMAT_WAV, "data", 4, 4, 48000 * 4, false, 48000, 432000 },
        { "whole.wav", SF_FORMAT_WAV, "data", 4, 4, 480000 * 4, false, 480000, {} },
    };

    for (const auto& c : cases)
    {
        const auto file = make (c.name, c.container);
        const auto chunk = Find (file, c.chunk);
        ASSERT_GE (chunk, 0) << c.name;
        // For RF64 the size is the 8-byte data length 16 bytes into ds64. For W64 it is the 8-byte
        // size after the 16-byte chunk ID.
        Patch (file, chunk + c.fieldOffset, c.value, c.fieldBytes);

        const auto report = Analyse (file, {}, { 0 }, false);
        EXPECT_EQ (report.headerUnfinished, c.unfinished) << c.name;
        EXPECT_EQ (report.analysedSamples, c.analysed) << c.name;
        EXPECT_EQ (report.samplesAfterHeaderEnd, c.after) << c.name;
        // A damaged header is a different case from a cut-short file: none of these may be
        // reported as truncated.
        EXPECT_FALSE (report.truncated.has_value()) << c.name;
    }

    // Chunks after the audio (a LIST of tags) are no audio hidden by the header.
    const auto tagged = make ("tagged.wav", SF_FORMAT_WAV);
    // A 20-byte LIST chunk: the name, a 12-byte length written little-endian, then 12 bytes of
    // content.
    juce::MemoryOutputStream list;
    list.write ("LIST", 4);
    list.writeInt (12);
    list.write ("INFOISFT\x00\x00\x00\x00", 12);
    tagged.appendData (list.getData(), list.getDataSize());
    // Rewrites the RIFF size at offset 4 to include the appended chunk, so the file is consistent
    // and the extra bytes are a chunk, not hidden audio.
    Patch (tagged, 4, (juce::uint64) tagged.getSize() - 8, 4);
    const auto report = Analyse (tagged, {}, { 0 }, false);
    EXPECT_EQ (report.analysedSamples, 480000);
    EXPECT_FALSE (report.samplesAfterHeaderEnd.has_value());
    EXPECT_FALSE (report.headerUnfinished);
}

TEST_F (OfflineReport, InputsThatCannotBeAnalysedSayWhy)
{
    // Each file fails in a different way: 0 bytes, text, a valid header with no frames, a
    // directory named like a file, and a sample rate of 500 Hz.
    File ("empty.wav").create();
    File ("garbage.wav").replaceWithText ("words, not audio, whatever the name says");
    audiofiles::Write (File ("nothing.wav"), wavFloat, 48000.0, { {} });
    File ("folder.wav").createDirectory();
    audiofiles::Write (File ("slow.wav"), wavFloat, 500.0, { std::vector<float> (1000, 0.1f) });

    // Each input with the phrase its one-line error must contain.
    const std::pair<const char*, const char*> cases[] {
        { "missing.wav", "no such file" },      { "folder.wav", "is a directory" },
        { "empty.wav", "is empty (0 bytes)" },  { "nothing.wav", "holds no audio (0 samples)" },
        { "garbage.wav", "not an audio file" }, { "slow.wav", "outside what the plug-in accepts" },
    };

    for (const auto& [name, message] : cases)
    {
        juce::String error;
        EXPECT_EQ (OfflineInput::Open (File (name).getFullPathName(), error), nullptr) << name;
        EXPECT_TRUE (error.contains (message)) << name << ": " << error;
        EXPECT_FALSE (error.containsChar ('\n')) << name;
    }
}

TEST_F (OfflineReport, MoreThanTwoChannelsAndSamplesThatAreNotNumbers)
{
    // 5.1 at the levels of a loudness test: the editor sees the reduction, loudness every channel.
    const auto tone = [] (double dbfs)
    { return signals::Sine (1000.0, 48000.0, 48000 * 5, (float) std::pow (10.0, dbfs / 20.0)); };
    // 5.1 in the order L R C LFE Ls Rs, with a silent LFE. The levels are chosen so that, summed
    // as loudness over all channels, they come to about -23 LUFS.
    const auto report =
        Analyse (audiofiles::Write (File ("surround.wav"), wavFloat, 48000.0,
                                    { tone (-28), tone (-28), tone (-24),
                                      std::vector<float> (48000 * 5, 0.0f), tone (-30), tone (-30) }));

    EXPECT_EQ (report.channels, 6);
    EXPECT_EQ (report.measured->channels.size(), 6u);
    EXPECT_NEAR (*report.measured->integratedLufs, -23.0, 0.1);
    EXPECT_TRUE (report.channelLayout.startsWith ("L R C LFE Ls Rs")) << report.channelLayout;
    // The editor takes stereo, so the report names the downmix it used, starting with the left
    // output's formula.
    EXPECT_TRUE (report.editorInput.startsWith ("Lo = L + 0.707 C + 0.707 Ls")) << report.editorInput;
    EXPECT_TRUE (report.main->readoutDb.has_value());

    // One NaN and one infinity, each in both channels. The peak must come from the finite samples
    // only, which stay at 0.5, so -6.02 dBFS.
    auto sine = signals::Sine (440.0, 48000.0, 48000 * 2, 0.5f);
    sine[100] = std::numeric_limits<float>::quiet_NaN();
    sine[200] = std::numeric_limits<float>::infinity();
    const auto poisoned = Analyse (audiofiles::Write (File ("nan.wav"), wavFloat, 48000.0, { sine, sine }));
    // Each channel counts its own non-finite samples, so channel 1 has 2.
    EXPECT_EQ (poisoned.measured->channels[1].nonFiniteSamples, 2);
    EXPECT_NEAR (*poisoned.measured->samplePeakDbfs, -6.02, 0.01);
    EXPECT_TRUE (poisoned.ToJson().contains ("\"nonFiniteSamples\": 2"));
}

/** The program as a user runs it: its exit status and what it wrote to each stream. */
struct Outcome
{
    // -1 unless the process exited normally.
    int exitCode = -1;
    // 0 unless a signal ended the process.
    int signal = 0;
    juce::String output, errors;
};

// Starts the built tool as a child process, in the given directory, with its standard output and
// error sent to new files. The process runs until Wait reaps it, and Signal can be used to
// interrupt it first.
class Tool
{
public:
    // getNonexistentChildFile picks fresh names, so several Tools in one directory do not
    // overwrite each other's streams.
    Tool (const juce::StringArray& args, const juce::File& directory)
        : out (directory.getNonexistentChildFile ("stdout", ".txt"))
        , err (directory.getNonexistentChildFile ("stderr", ".txt"))
    {
        // Emulated, the tool cannot run the copies of itself it starts for a batch (the kernel
        // would need the emulator registered): its batches run in one process there.
        std::vector<std::string> strings;
        // With an emulator command, the argument list begins with that command split into words,
        // followed by the tool's path.
        for (const auto& word : juce::StringArray::fromTokens (emulatorCommand, false))
            strings.push_back (word.toStdString());
        strings.push_back (ZELTO_SNAPSHOT_TOOL);
        // Adds "--jobs 1" only when the caller gave no --jobs, so tests that set it keep their own
        // value.
        if (emulatedProcessor && ! args.contains ("--jobs"))
            strings.insert (strings.end(), { "--jobs", "1" });
        for (const auto& arg : args)
            strings.push_back (arg.toStdString());

        // argv points into the strings vector, which is not changed after this point, so the
        // pointers stay valid through the spawn.
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back (s.data());
        // execve-style argument lists must end with a null pointer.
        argv.push_back (nullptr);

        // In the test's directory, where relative paths name its files.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // The _np call is a platform extension. It runs the child in the test directory, so
        // relative inputs such as "a/01.wav" name files there.
        posix_spawn_file_actions_addchdir_np (&actions, directory.getFullPathName().toRawUTF8());
        // File descriptor 1 is opened on the stdout file, created or emptied.
        posix_spawn_file_actions_addopen (&actions, 1, out.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, 2, err.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawnp searches PATH for argv[0] and passes this process's environ on to the
        // child.
        EXPECT_EQ (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy (&actions);
    }

    // Reads what the tool has written so far, for polling while it still runs.
    juce::String OutputSoFar() const { return out.loadFileAsString(); }

    // Sends the signal to the child's pid only, not to a process group.
    void Signal (int signal) const { kill (pid, signal); }

    // Blocks until the child ends, then reads both stream files in full.
    Outcome Wait() const
    {
        int status = 0;
        waitpid (pid, &status, 0);
        Outcome run;
        // WEXITSTATUS is only meaningful when WIFEXITED holds; otherwise -1 is kept.
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        run.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        run.output = out.loadFileAsString();
        run.errors = err.loadFileAsString();
        return run;
    }

private:
    juce::File out, err;
    pid_t pid = 0;
};

// Adds a helper that runs the tool to its end in the fixture's directory.
class OfflineProgram : public OfflineReport
{
protected:
    Outcome RunTool (const juce::StringArray& args) { return Tool (args, directory.getFile()).Wait(); }
};

TEST_F (OfflineProgram, EveryInputOfABatchHasItsLineNamedAsGiven)
{
    // Two files of one name in two folders and one that does not exist, given relative to the
    // working directory: a line each, in the inputs' order, named as given, the failed one with
    // its reason and no measurements; in one process and in several.
    for (const char* folder : { "a", "b" })
        File (folder).createDirectory();
    const auto tone = signals::Sine (1000.0, 48000.0, 48000, 0.5f);
    audiofiles::Write (File ("a/01.wav"), wavFloat, 48000.0, { tone, tone });
    audiofiles::Write (File ("b/01.wav"), wavFloat, 44100.0, { tone, tone });
    const juce::StringArray inputs { "a/01.wav", "missing.wav", "b/01.wav" };
    // A rate of 0.0 marks the missing input, whose line must carry only the name and its error.
    const double rates[] { 48000.0, 0.0, 44100.0 };

    for (const juce::String jobs : { "1", "2" })
    {
        // Under emulation the tool cannot start copies of itself, so only the single-process run
        // is tried.
        if (emulatedProcessor && jobs != "1")
            continue;

        auto args = juce::StringArray { "--measure-only", "--jobs", jobs };
        args.addArray (inputs);
        const auto run = RunTool (args);
        // Exit status 1 means one input failed while the others were still analysed.
        EXPECT_EQ (run.exitCode, 1) << "jobs " << jobs;
        const auto lines = juce::StringArray::fromLines (run.output.trim());
        ASSERT_EQ (lines.size(), inputs.size()) << "jobs " << jobs << ": " << run.output;

        for (int i = 0; i < inputs.size(); ++i)
        {
            const auto json = juce::JSON::parse (lines[i]);
            // Each line's "file" is the input as typed, relative, which keeps a/01.wav and
            // b/01.wav apart though both are named 01.wav.
            EXPECT_EQ (json["file"].toString(), inputs[i]) << "jobs " << jobs;

            if (rates[i] == 0.0)
            {
                EXPECT_EQ (json["error"].toString(), "no such file") << lines[i];
                EXPECT_TRUE (json["measured"].isVoid()) << lines[i];
                EXPECT_TRUE (json["sampleRate"].isVoid()) << lines[i];
            }
            else
            {
                EXPECT_TRUE (json["error"].isVoid()) << lines[i];
                EXPECT_EQ ((double) json["sampleRate"], rates[i]) << lines[i];
                EXPECT_TRUE (json["measured"].isObject()) << lines[i];
            }
        }
    }
}

TEST_F (OfflineProgram, AFailureThatNamesAnotherFileKeepsItsReason)
{
    // A folder with a file in it where the picture should go: the picture cannot be written, and
    // the report line says so in full.
    const auto tone = signals::Sine (1000.0, 48000.0, 4800, 0.5f);
    // 4800 frames is 0.1 s, so --at 0.05 falls inside the file.
    audiofiles::Write (File ("c.wav"), wavFloat, 48000.0, { tone, tone });
    // Creating a file inside "shots/c-spectrum.png" makes that name a non-empty directory, so the
    // picture cannot be written there.
    File ("shots/c-spectrum.png/kept").create();

    const auto run =
        RunTool ({ "--report", "--mode", "spectrum", "--at", "0.05", "--out", "shots", "c.wav" });
    EXPECT_EQ (run.exitCode, 1) << run.errors;
    const auto json = juce::JSON::parse (run.output.trim());
    EXPECT_EQ (json["file"].toString(), "c.wav");
    // The error keeps the full reason, which ends with the picture's name rather than the input's.
    EXPECT_TRUE (json["error"].toString().endsWith ("c-spectrum.png: cannot be written")) << run.output;
}

TEST_F (OfflineProgram, BatchesStatusesAndMessages)
{
    const auto quiet = signals::Sine (440.0, 48000.0, 24000, 0.25f);
    const auto a = audiofiles::Write (File ("a.wav"), wavFloat, 48000.0, { quiet, quiet });
    const auto b = audiofiles::Write (File ("b.wav"), wavFloat, 96000.0, { quiet });
    const auto pictures = File ("pictures");

    // No --size is given, so the pictures must come out at the default 700x450.
    const auto batch = RunTool ({ "--report", "--mode", "spectrum,stereo", "--out",
                                  pictures.getFullPathName(), a.getFullPathName(), b.getFullPathName() });
    EXPECT_EQ (batch.exitCode, 0) << batch.errors;
    EXPECT_TRUE (batch.errors.isEmpty()) << batch.errors;
    const auto lines = juce::StringArray::fromLines (batch.output.trim());
    ASSERT_EQ (lines.size(), 2) << batch.output;
    EXPECT_EQ (juce::JSON::parse (lines[0])["file"].toString(), a.getFullPathName());
    EXPECT_EQ ((double) juce::JSON::parse (lines[1])["sampleRate"], 96000.0);

    for (const char* name : { "a-spectrum.png", "a-stereo.png", "b-spectrum.png", "b-stereo.png" })
    {
        const auto image = juce::ImageFileFormat::loadFrom (pictures.getChildFile (name));
        EXPECT_EQ (image.getWidth(), 700) << name;
        EXPECT_EQ (image.getHeight(), 450) << name;
    }
    // Four pictures and nothing else: the temporary files used while writing have all been renamed
    // or removed.
    EXPECT_EQ (pictures.getNumberOfChildFiles (juce::File::findFiles), 4) << "no temporary file left";

    // The measurements alone are the same as in the whole report, without the editor's.
    const auto measured = RunTool ({ "--measure-only", a.getFullPathName() });
    EXPECT_EQ (measured.exitCode, 0);
    const auto alone = juce::JSON::parse (measured.output);
    // The measured block from --measure-only must serialize to the same JSON as the one in the
    // full report of a.wav.
    EXPECT_EQ (juce::JSON::toString (alone["measured"]),
               juce::JSON::toString (juce::JSON::parse (lines[0])["measured"]));
    EXPECT_TRUE (alone["editorAtEnd"].isVoid());

    // One input that cannot be read does not stop the others.
    const auto missing = RunTool ({ "--report", File ("none.wav").getFullPathName(), a.getFullPathName() });
    // Status 1 for the missing file. Its message goes to standard error, but it still gets one of
    // the two output lines.
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_TRUE (missing.errors.contains ("none.wav: no such file")) << missing.errors;
    EXPECT_TRUE (missing.output.contains (a.getFullPathName())) << "the others are still analysed";
    EXPECT_EQ (juce::StringArray::fromLines (missing.output.trim()).size(), 2)
        << "the missing one has its line";

    // A truncated input is analysed as far as it goes, said so on standard error, exit status 3.
    const auto cut = audiofiles::Write (File ("cut.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000.0,
                                        { signals::Noise (96000) });
    audiofiles::Truncate (cut, 0.5);
    const auto truncated = RunTool ({ "--report", a.getFullPathName(), cut.getFullPathName() });
    // Status 3 marks a truncated input. The message gives the header's 96000 frames, that is 2 s
    // at 48 kHz.
    EXPECT_EQ (truncated.exitCode, 3);
    EXPECT_TRUE (truncated.errors.contains ("cut.wav: truncated: its header claims 96000 samples"))
        << truncated.errors;
    EXPECT_EQ (juce::StringArray::fromLines (truncated.output.trim()).size(), 2);

    // More channels and samples that are not numbers are reported, each on a line of its own.
    auto sine = signals::Sine (440.0, 48000.0, 4800, 0.5f);
    // Index 10 is set to NaN in all three channels, so 3 samples are not finite in total.
    sine[10] = std::numeric_limits<float>::quiet_NaN();
    const auto odd = audiofiles::Write (File ("odd.wav"), wavFloat, 48000.0, { sine, sine, sine });
    const auto noted = RunTool ({ "--report", odd.getFullPathName() });
    // Non-finite samples and extra channels are reported as notes on standard error, one line
    // each, while the exit status stays 0.
    EXPECT_EQ (noted.exitCode, 0);
    EXPECT_TRUE (noted.errors.contains ("odd.wav: 3 samples are not finite")) << noted.errors;
    EXPECT_TRUE (noted.errors.contains ("odd.wav: 3 channels (L R C")) << noted.errors;

    // A usage error exits with status 2 and prints a single line.
    const auto wrong = RunTool ({ "--size", "100x100", "--out", pictures.getFullPathName() });
    EXPECT_EQ (wrong.exitCode, 2);
    EXPECT_EQ (juce::StringArray::fromLines (wrong.errors.trim()).size(), 1) << wrong.errors;

    EXPECT_EQ (RunTool ({ "--mode", "", "--report" }).exitCode, 2);
    // The expected line is "zelto-snapshot " joined at compile time with the plug-in's version
    // string.
    EXPECT_EQ (RunTool ({ "--version" }).output.trim(), "zelto-snapshot " JucePlugin_VersionString);
    EXPECT_TRUE (RunTool ({ "--help" }).output.contains ("--report"));
}

TEST_F (OfflineProgram, InterruptedWhileWritingAPicture)
{
    // The first file's report line is out; the second file's picture is large, so it is being
    // written when SIGTERM arrives: its temporary file goes, the line stays, and the tool ends as
    // the signal ends a program.
    const auto sine = signals::Sine (440.0, 48000.0, 24000, 0.25f);
    const auto first = audiofiles::Write (File ("first.wav"), wavFloat, 48000.0, { sine });
    const auto second = audiofiles::Write (File ("second.wav"), wavFloat, 48000.0, { sine });
    const auto pictures = File ("pictures");
    pictures.createDirectory();

    // A 4000x3000 picture takes long enough to write that the signal can arrive while its
    // temporary file exists. --jobs 1 keeps both inputs in one process.
    Tool tool ({ "--jobs", "1", "--report", "--mode", "spectrum", "--size", "4000x3000", "--out",
                 pictures.getFullPathName(), first.getFullPathName(), second.getFullPathName() },
               directory.getFile());

    // Each wait below gives up after 120 s, so a tool that stalls fails the test instead of
    // hanging it.
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    const auto temporaryOfSecond = [&]
    { return pictures.findChildFiles (juce::File::findFiles, false, "second-spectrum_temp*").size() > 0; };

    // A newline on standard output means the first file's report line is complete.
    while (! tool.OutputSoFar().contains ("\n") && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // Waits for the second picture's temporary file to appear, then signals.
    while (! temporaryOfSecond() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    tool.Signal (SIGTERM);
    const auto run = tool.Wait();

    // The tool must end by the signal itself, not by exiting with a status. The exit code and
    // stderr are printed to help when it does not.
    EXPECT_EQ (run.signal, SIGTERM) << "exit code " << run.exitCode << "; " << run.errors;
    EXPECT_EQ (pictures.findChildFiles (juce::File::findFiles, false, "*temp*").size(), 0)
        << "no temporary file left";
    EXPECT_TRUE (pictures.getChildFile ("first-spectrum.png").existsAsFile());
    // The first picture was finished and stays. The second was still being written, so only its
    // temporary file existed, and that has been removed.
    EXPECT_FALSE (pictures.getChildFile ("second-spectrum.png").existsAsFile());

    const auto lines = juce::StringArray::fromLines (run.output.trim());
    ASSERT_EQ (lines.size(), 1) << run.output;
    EXPECT_TRUE (juce::JSON::parse (lines[0])["file"].toString().endsWith ("first.wav")) << lines[0];
}
TEST_F (OfflineProgram, InterruptedWhileItsProcessesWriteTheirPictures)
{
    // Skipped under emulation, where a batch cannot start its child processes.
    if (emulatedProcessor)
        GTEST_SKIP() << "an emulated tool cannot start copies of itself";

    // With --jobs, the signal reaches the processes that analyse the inputs: each removes its
    // temporary file, and the batch ends as signalled.
    const auto sine = signals::Sine (440.0, 48000.0, 24000, 0.25f);
    const auto pictures = File ("pictures");
    pictures.createDirectory();
    juce::StringArray args { "--jobs",    "2",        "--report",
                             "--mode",    "spectrum", "--size",
                             "4000x3000", "--out",    pictures.getFullPathName() };
    // Four inputs with two jobs, so two child processes work at once when the signal comes.
    for (const char* name : { "one.wav", "two.wav", "three.wav", "four.wav" })
        args.add (audiofiles::Write (File (name), wavFloat, 48000.0, { sine }).getFullPathName());

    Tool tool (args, directory.getFile());
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    // Polls for any temporary picture file, so the signal reaches at least one child while it
    // writes.
    while (pictures.findChildFiles (juce::File::findFiles, false, "*_temp*").isEmpty()
           && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    tool.Signal (SIGTERM);
    const auto run = tool.Wait();

    // The parent must pass the signal on to its children and then end as signalled itself.
    EXPECT_EQ (run.signal, SIGTERM) << "exit code " << run.exitCode << "; " << run.errors;
    EXPECT_EQ (pictures.findChildFiles (juce::File::findFiles, false, "*temp*").size(), 0)
        << "no temporary file left";
    // Fewer than four lines: the batch stopped before every input was reported.
    EXPECT_LT (juce::StringArray::fromLines (run.output.trim()).size(), 4) << run.output;
}
} // namespace
