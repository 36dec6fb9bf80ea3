// zelto-snapshot: plays audio files (or the built-in demo) through the plug-in's own processor and
// editor offline, writes the editor as PNG per input and mode, and reports the readings as JSON.
// See OfflineOptions::HelpText for the command line.

#include "OfflineOptions.h"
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
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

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
        return 2;
    }

    SnapshotSession session ({ options.modes, options.width, options.height, options.at,
                               options.outputDirectory, options.report, isatty (fileno (stderr)) != 0 });
    bool allAnalysed = true;

    // The demo when no file is given, else every file in turn; one failing does not stop the rest.
    const int count = std::max (1, options.inputs.size());

    for (int i = 0; i < count; ++i)
    {
        std::unique_ptr<OfflineInput> input;

        if (options.inputs.isEmpty())
            input = OfflineInput::Demo (options.demoRate.value_or (48000.0));
        else
            input = OfflineInput::Open (
                juce::File::getCurrentWorkingDirectory().getChildFile (options.inputs[i]), error);

        AnalysisReport report;

        if (input == nullptr || ! session.Run (*input, report, error))
        {
            PrintError (error);
            allAnalysed = false;
            continue;
        }

        if (options.report)
        {
            // One whole line at a time, so that a reader never sees half a report.
            const auto line = report.ToJson() + "\n";
            std::fwrite (line.toRawUTF8(), 1, line.getNumBytesAsUTF8(), stdout);
            std::fflush (stdout);
        }
    }

    return allAnalysed ? 0 : 1;
}
