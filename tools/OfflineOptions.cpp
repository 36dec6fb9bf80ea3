#include "OfflineOptions.h"

#include "plugin/PluginEditor.h"

namespace
{
using Editor = OrvantaZeltoMeterAudioProcessorEditor;

/** The editor's limits as a user writes them: 300x200 to 8192x8192. */
juce::String SizeLimits()
{
    return juce::String (Editor::minimumWidth) + "x" + juce::String (Editor::minimumHeight) + " to "
           + juce::String (Editor::maximumSize) + "x" + juce::String (Editor::maximumSize);
}

bool ParseSize (const juce::String& text, OfflineOptions& options, juce::String& error)
{
    const auto w = text.upToFirstOccurrenceOf ("x", false, true);
    const auto h = text.fromFirstOccurrenceOf ("x", false, true);

    if (! text.containsChar ('x') || ! w.containsOnly ("0123456789") || ! h.containsOnly ("0123456789")
        || w.isEmpty() || h.isEmpty() || w.length() > 5 || h.length() > 5)
    {
        error = "--size wants WxH, for example 700x450";
        return false;
    }

    options.width = w.getIntValue();
    options.height = h.getIntValue();

    if (options.width < Editor::minimumWidth || options.height < Editor::minimumHeight
        || options.width > Editor::maximumSize || options.height > Editor::maximumSize)
    {
        error = "--size " + text + " lies outside the editor's limits, " + SizeLimits();
        return false;
    }

    return true;
}

bool ParseNumber (const juce::String& name, const juce::String& text, double lowest, double highest,
                  double& value, juce::String& error)
{
    value = text.getDoubleValue();
    const auto digits = text.startsWith ("-") ? text.substring (1) : text;

    if (digits.isEmpty() || ! digits.containsOnly ("0123456789.") || digits.containsOnly (".")
        || value < lowest || value > highest)
    {
        error = name + " wants a number from " + juce::String (lowest) + " to " + juce::String (highest)
                + ", not '" + text + "'";
        return false;
    }

    return true;
}

const char* const modeChoices = "spectrum, low, high, stereo, amplitude, bpm, loudness or all";

bool ParseModes (const juce::String& text, OfflineOptions& options, juce::String& error)
{
    auto& modes = options.modes;

    if (text.trim().isEmpty())
    {
        error = "--mode wants at least one mode (" + juce::String (modeChoices) + ")";
        return false;
    }

    juce::StringArray names;
    names.addTokens (text.toLowerCase(), ",", "");
    names.trim();

    for (const auto& name : names)
    {
        bool known = name == "all" || name == "loudness";
        options.loudnessPicture = options.loudnessPicture || known;

        for (int i = 0; i < ZeltoMeter::numModes; ++i)
        {
            if (name == "all" || name == juce::String (ZeltoMeter::modeNames[i]).toLowerCase())
            {
                modes.addIfNotAlreadyThere (i);
                known = true;
            }
        }

        if (! known)
        {
            error = "unknown mode '" + name + "' (" + juce::String (modeChoices) + ")";
            return false;
        }
    }

    modes.sort();
    return true;
}

void AddInput (const juce::String& name, OfflineOptions& options, juce::String& error)
{
    if (name.isEmpty())
        error = "an input file has an empty name";
    else if (name == "-")
        error = "reading audio from standard input is not supported: give a file";
    else
        options.inputs.add (name);
}
} // namespace

juce::String OfflineOptions::HelpText()
{
    const char* const text =
        "usage: zelto-snapshot [OPTION]... [--] [FILE]...\n"
        "\n"
        "Plays audio through the plug-in's own processor and editor offline, as a host would,\n"
        "writes what the editor shows as PNG files, and reports each file's measurements\n"
        "(peaks, true peak, RMS, loudness, loudness range, spectrum) and the editor's readings\n"
        "as JSON. Without FILE it plays the built-in demo.\n"
        "\n"
        "FILE may be any format libsndfile reads (WAV, RF64, W64, AIFF, CAF, FLAC, Ogg Vorbis,\n"
        "Opus, MP3 and more), found from its content whatever its name, at any rate above\n"
        "999 Hz. The editor plays mono files as mono, stereo as stereo, and more channels as a\n"
        "stereo reduction (Lo/Ro, named in the report); loudness and peaks are measured over\n"
        "every channel as ITU-R BS.1770 weighs them.\n"
        "\n"
        "  --out DIR        write one PNG per input and mode into DIR: <mode>.png for the demo,\n"
        "                   <file name>-<mode>.png for a file (DIR is created if missing)\n"
        "                   example: zelto-snapshot --out shots mix.wav\n"
        "  --mode LIST      the pictures to write: the views spectrum, low, high, stereo,\n"
        "                   amplitude and bpm as the editor shows them, and loudness, the\n"
        "                   file's loudness over its course; a comma list, or all (the default)\n"
        "                   example: zelto-snapshot --mode spectrum,loudness --out shots mix.wav\n"
        "  --size WxH       the editor's size, from LIMITS (default 700x450)\n"
        "                   example: zelto-snapshot --size 1200x800 --out shots mix.wav\n"
        "  --at SECONDS     stop at this point of each input instead of at its end\n"
        "                   example: zelto-snapshot --at 30 --out shots mix.wav\n"
        "  --report         print one line of JSON per input on standard output (schema\n"
        "                   version 2): the file, its measurements over the analysed span\n"
        "                   (\"measured\": dBFS, dBTP, LUFS, LU) and what the editor shows at\n"
        "                   its end (\"editorAtEnd\"); zelto-snapshot(1) and the README\n"
        "                   describe every key\n"
        "                   example: zelto-snapshot --report a.wav b.flac > readings.jsonl\n"
        "  --measure-only   the report's file measurements alone, without playing the input\n"
        "                   through the plug-in: a few hundred times faster than real time\n"
        "                   (\"editorAtEnd\" is null); implies --report, draws no pictures\n"
        "                   example: zelto-snapshot --measure-only album/*.flac\n"
        "  --series SECONDS write the readings every SECONDS (0.1 to 3600, in tenths) as CSV\n"
        "                   into DIR: <name>-series.csv with seconds, momentary and short-term\n"
        "                   loudness (LUFS), sample peak (dBFS), true peak (dBTP) and plain RMS\n"
        "                   (dBFS) of each interval; needs --out\n"
        "                   example: zelto-snapshot --series 1 --out shots mix.wav\n"
        "  --target LUFS    the target line of the loudness picture, -70 to 0 (default -23)\n"
        "  --jobs N         analyse N inputs at once, each in a process of its own (default:\n"
        "                   every core, LIMITS_CORES here); the report lines keep the inputs'\n"
        "                   order\n"
        "  --quiet          no progress bar\n"
        "  --rate HZ        the demo's sample rate, 1000 to 768000 (default 48000)\n"
        "                   example: zelto-snapshot --rate 96000 --out shots\n"
        "  --input FILE     the same as giving FILE; may be repeated\n"
        "  --               every argument after it is a FILE, even one that starts with --\n"
        "  --help           show this text\n"
        "  --version        show the version\n"
        "\n"
        "At least one of --out and --report is needed. A progress bar appears on standard\n"
        "error when it is a terminal; errors and notes (a truncated file, samples that are not\n"
        "numbers, a reduction of more than two channels) go there too, one line each.\n"
        "Pictures are written whole or not at all. Ctrl-C or SIGTERM stops at once: no\n"
        "temporary file is left, and the report lines of finished files stay as written.\n"
        "\n"
        "Exit status:\n"
        "  0    every input was analysed whole\n"
        "  1    an input could not be analysed (the others still are)\n"
        "  2    the command line is wrong\n"
        "  3    every input was analysed, but one ends before its header says (truncated):\n"
        "       it was analysed as far as it goes and its report says how far\n"
        "  130  interrupted by Ctrl-C (SIGINT); 143 by SIGTERM\n";

    return juce::String (text)
        .replace ("LIMITS_CORES", juce::String (juce::SystemStats::getNumCpus()))
        .replace ("LIMITS", SizeLimits());
}

OfflineOptions OfflineOptions::Parse (const juce::StringArray& args, juce::String& error)
{
    OfflineOptions options;
    options.jobs = juce::jlimit (1, 256, juce::SystemStats::getNumCpus());
    bool modesGiven = false;
    bool onlyFiles = false;
    error.clear();

    for (int i = 0; i < args.size() && error.isEmpty(); ++i)
    {
        const auto& arg = args[i];

        if (onlyFiles || ! arg.startsWith ("-") || arg == "-")
        {
            AddInput (arg, options, error);
            continue;
        }

        if (arg == "--")
        {
            onlyFiles = true;
            continue;
        }

        if (arg == "--help" || arg == "-h")
        {
            options.showHelp = true;
            return options;
        }

        if (arg == "--version")
        {
            options.showVersion = true;
            return options;
        }

        if (arg == "--report" || arg == "--measure-only")
        {
            options.report = true;
            options.measureOnly = options.measureOnly || arg == "--measure-only";
            continue;
        }

        if (arg == "--quiet")
        {
            options.quiet = true;
            continue;
        }

        if (! juce::StringArray { "--input", "--mode", "--out", "--size", "--rate", "--at", "--series",
                                  "--target", "--jobs" }
                  .contains (arg))
        {
            error = "unknown option " + arg + "; see --help";
            break;
        }

        if (i + 1 >= args.size())
        {
            error = arg + " needs a value; see --help";
            break;
        }

        const auto value = args[++i];
        double number = 0.0;

        if (arg == "--input")
            AddInput (value, options, error);
        else if (arg == "--out" && value.isEmpty())
            error = "--out wants a directory, not an empty name";
        else if (arg == "--out")
            options.outputDirectory = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--mode")
            modesGiven = ParseModes (value, options, error);
        else if (arg == "--size")
            ParseSize (value, options, error);
        else if (arg == "--rate" && ParseNumber (arg, value, 1000.0, 768000.0, number, error))
            options.demoRate = number;
        else if (arg == "--at" && ParseNumber (arg, value, 0.0, 1.0e7, number, error))
            options.at = number;
        else if (arg == "--series" && ParseNumber (arg, value, 0.1, 3600.0, number, error))
            options.seriesSeconds = std::round (number * 10.0) / 10.0;
        else if (arg == "--target" && ParseNumber (arg, value, -70.0, 0.0, number, error))
            options.targetLufs = number;
        else if (arg == "--jobs" && ParseNumber (arg, value, 1.0, 256.0, number, error))
            options.jobs = (int) number;
    }

    if (error.isEmpty() && ! options.outputDirectory.has_value() && ! options.report)
        error = "nothing to do: give --out DIR, --report or both; see --help";

    if (error.isEmpty() && options.measureOnly && options.outputDirectory.has_value())
        error = "--measure-only draws no pictures: leave out --out, or use --report";

    if (error.isEmpty() && options.demoRate.has_value() && ! options.inputs.isEmpty())
        error = "--rate applies to the demo only; a file plays at its own rate";

    if (error.isEmpty() && options.seriesSeconds.has_value() && ! options.outputDirectory.has_value())
        error = "--series writes its CSV next to the pictures: give --out DIR";

    if (error.isEmpty() && ! modesGiven)
        ParseModes ("all", options, error);

    return options;
}

juce::StringArray OfflineOptions::ArgumentsFor (const juce::String& input) const
{
    juce::StringArray args { "--jobs", "1", "--quiet", "--target", juce::String (targetLufs) };

    if (outputDirectory.has_value())
    {
        juce::StringArray names;
        for (const int mode : modes)
            names.add (juce::String (ZeltoMeter::modeNames[mode]).toLowerCase());
        if (loudnessPicture)
            names.add ("loudness");

        args.addArray ({ "--out", outputDirectory->getFullPathName(), "--mode", names.joinIntoString (","),
                         "--size", juce::String (width) + "x" + juce::String (height) });
    }

    if (measureOnly)
        args.add ("--measure-only");
    else if (report)
        args.add ("--report");

    if (at.has_value())
        args.addArray ({ "--at", juce::String (*at, 9) });
    if (seriesSeconds.has_value())
        args.addArray ({ "--series", juce::String (*seriesSeconds, 1) });

    args.addArray ({ "--", input });
    return args;
}
