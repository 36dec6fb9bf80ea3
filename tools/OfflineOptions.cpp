#include "OfflineOptions.h"

#include "OfflineHelpText.h"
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
    return juce::String::fromUTF8 (offlineHelpText)
        .replace ("(default: every core)",
                  "(default: every core, " + juce::String (juce::SystemStats::getNumCpus()) + " here)");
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
