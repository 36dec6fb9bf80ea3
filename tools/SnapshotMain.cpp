// zelto-snapshot: plays audio files (or the built-in demo) through the plug-in's own processor and
// editor offline, writes the editor as PNG per input and mode, measures each file as a whole and
// reports both as JSON. See OfflineOptions::HelpText for the command line and the exit statuses.

#include "Interruption.h"
#include "OfflineOptions.h"
#include "ParallelRunner.h"
#include "SnapshotSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <unistd.h>

namespace
{
void PrintError (const juce::String& message)
{
    std::fprintf (stderr, "zelto-snapshot: %s\n", message.toRawUTF8());
}

/** Two files with one name would write the same pictures. */
bool NamesAreDistinct (const juce::StringArray& inputs, juce::String& error)
{
    juce::StringArray stems;

    for (const auto& input : inputs)
    {
        const auto stem =
            juce::File::getCurrentWorkingDirectory().getChildFile (input).getFileNameWithoutExtension();

        if (stems.contains (stem))
        {
            error = "two inputs are named '" + stem + "': their pictures would overwrite each other";
            return false;
        }

        stems.add (stem);
    }

    return true;
}

/** The reason in an error message, without the input it names first (the report names it);
    a message that names another file (a picture that cannot be written) stays whole. */
juce::String WithoutInput (const juce::String& error, const juce::String& given)
{
    const auto prefix = given + ": ";
    return error.startsWith (prefix) ? error.substring (prefix.length()) : error;
}

/** One whole line at a time, so that a reader never sees half a report. */
void WriteReport (const AnalysisReport& report)
{
    const auto line = report.ToJson() + "\n";
    std::fwrite (line.toRawUTF8(), 1, line.getNumBytesAsUTF8(), stdout);
    std::fflush (stdout);
}

juce::String Duration (juce::int64 samples, double rate)
{
    return juce::String ((double) samples / rate, 3) + " s";
}

/** What a user should know about an input that was analysed: it was cut short, it holds samples
    that are not numbers, or the editor saw a reduction of its channels. */
void PrintNotes (const OfflineInput& input, const AnalysisReport& report)
{
    if (report.truncated.has_value())
    {
        const auto& t = *report.truncated;
        const auto claimed = t.headerSamples.has_value()
                                 ? "its header claims " + juce::String (*t.headerSamples) + " samples ("
                                       + Duration (*t.headerSamples, input.sampleRate) + ")"
                                 : juce::String ("its stream has no end");
        PrintError (input.given + ": truncated: " + claimed + ", the file holds "
                    + juce::String (t.dataSamples) + " (" + Duration (t.dataSamples, input.sampleRate)
                    + "); analysed as far as it goes");
    }

    const auto length = report.lengthSamples.value_or (report.analysedSamples);

    if (report.headerUnfinished)
        PrintError (input.given
                    + ": its header was never finished (a recording cut off?): read to the end of the file, "
                    + juce::String (length) + " samples (" + Duration (length, input.sampleRate) + ")");

    if (report.samplesAfterHeaderEnd.has_value())
        PrintError (input.given + ": its header claims " + juce::String (length) + " samples ("
                    + Duration (length, input.sampleRate) + "), but "
                    + juce::String (*report.samplesAfterHeaderEnd) + " more ("
                    + Duration (*report.samplesAfterHeaderEnd, input.sampleRate)
                    + ") follow its end; analysed as far as the header says");

    long long nonFinite = 0;
    for (const auto& channel : report.measured->channels)
        nonFinite += channel.nonFiniteSamples;

    if (nonFinite > 0)
        PrintError (input.given + ": " + juce::String (nonFinite)
                    + " samples are not finite (NaN or infinite): counted, and measured as silence");

    if (input.layout.IsReduced())
        PrintError (input.given + ": " + juce::String (input.Channels()) + " channels ("
                    + report.channelLayout + "): loudness and peaks over all of them; the editor shows "
                    + report.editorInput);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Interruption::Install();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = OfflineOptions::Parse (args, error);

    if (options.showHelp)
    {
        std::printf ("%s", OfflineOptions::HelpText().toRawUTF8());
        return 0;
    }

    if (options.showVersion)
    {
        std::printf ("zelto-snapshot %s\n", JucePlugin_VersionString);
        return 0;
    }

    if (error.isEmpty() && options.outputDirectory.has_value()
        && ! options.outputDirectory->createDirectory())
        error = "cannot create " + options.outputDirectory->getFullPathName();

    if (error.isEmpty() && options.outputDirectory.has_value())
        NamesAreDistinct (options.inputs, error);

    if (error.isNotEmpty())
    {
        PrintError (error);
        return OfflineOptions::exitUsage;
    }

    if (options.jobs > 1 && options.inputs.size() > 1)
        return ParallelRunner (options).Run();

    SnapshotSession session ({ options.modes, options.width, options.height, options.at,
                               options.outputDirectory, options.report,
                               ! options.quiet && isatty (fileno (stderr)) != 0, ! options.measureOnly,
                               options.loudnessPicture, options.seriesSeconds, options.targetLufs });
    int status = OfflineOptions::exitAnalysed;

    // The demo when no file is given, else every file in turn; one failing does not stop the rest.
    const int count = std::max (1, options.inputs.size());

    for (int i = 0; i < count && ! Interruption::Requested(); ++i)
    {
        std::unique_ptr<OfflineInput> input;
        const auto given = options.inputs.isEmpty() ? juce::String ("demo") : options.inputs[i];

        if (options.inputs.isEmpty())
            input = OfflineInput::Demo (options.demoRate.value_or (48000.0));
        else
            input = OfflineInput::Open (given, error);

        AnalysisReport report;

        if (input == nullptr || ! session.Run (*input, report, error))
        {
            if (Interruption::Requested())
                break;

            PrintError (error);
            status = OfflineOptions::exitFailed;

            if (options.report)
                WriteReport (AnalysisReport::Failure (given, WithoutInput (error, given)));

            continue;
        }

        PrintNotes (*input, report);

        if ((report.truncated.has_value() || report.samplesAfterHeaderEnd.has_value())
            && status == OfflineOptions::exitAnalysed)
            status = OfflineOptions::exitTruncated;

        if (options.report)
            WriteReport (report);
    }

    if (Interruption::Requested())
        Interruption::EndAsSignalled();

    return status;
}
