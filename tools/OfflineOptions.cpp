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

    if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.containsOnly (".") || value < lowest
        || value > highest)
    {
        error = name + " wants a number from " + juce::String (lowest) + " to " + juce::String (highest)
                + ", not '" + text + "'";
        return false;
    }

    return true;
}

bool ParseModes (const juce::String& text, juce::Array<int>& modes, juce::String& error)
{
    juce::StringArray names;
    names.addTokens (text.toLowerCase(), ",", "");
    names.trim();

    for (const auto& name : names)
    {
        bool known = false;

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
            error = "unknown mode '" + name + "' (spectrum, low, high, stereo, amplitude, bpm or all)";
            return false;
        }
    }

    modes.sort();
    return true;
}
} // namespace

juce::String OfflineOptions::HelpText()
{
    const char* const text =
        "usage: zelto-snapshot [OPTION]... [FILE]...\n"
        "\n"
        "Plays audio through the plug-in's own processor and editor offline, as a host would,\n"
        "and writes what the editor shows as PNG files and the readings as JSON.\n"
        "Without FILE it plays the built-in demo. FILE may be WAV, AIFF, FLAC or Ogg Vorbis,\n"
        "mono or stereo, at any rate above 999 Hz; it plays at its own rate.\n"
        "\n"
        "  --out DIR        write one PNG per input and mode into DIR: <mode>.png for the demo,\n"
        "                   <file name>-<mode>.png for a file (DIR is created if missing)\n"
        "                   example: zelto-snapshot --out shots mix.wav\n"
        "  --mode LIST      the views to render: spectrum, low, high, stereo, amplitude, bpm,\n"
        "                   a comma list of them, or all (the default)\n"
        "                   example: zelto-snapshot --mode spectrum,bpm --out shots mix.wav\n"
        "  --size WxH       the editor's size, from LIMITS (default 700x450)\n"
        "                   example: zelto-snapshot --size 1200x800 --out shots mix.wav\n"
        "  --at SECONDS     stop at this point of each input instead of at its end\n"
        "                   example: zelto-snapshot --at 30 --out shots mix.wav\n"
        "  --report         print one line of JSON per input on standard output: the three\n"
        "                   meters, the strongest spectrum point and the strongest tempo between\n"
        "                   60 and 200 BPM, as the plug-in displays them (see the README)\n"
        "                   example: zelto-snapshot --report a.wav b.flac > readings.jsonl\n"
        "  --rate HZ        the demo's sample rate, 1000 to 768000 (default 48000)\n"
        "                   example: zelto-snapshot --rate 96000 --out shots\n"
        "  --input FILE     the same as giving FILE; may be repeated\n"
        "  --help           show this text\n"
        "  --version        show the version\n"
        "\n"
        "At least one of --out and --report is needed. A progress bar appears on standard\n"
        "error when it is a terminal. Errors are reported on one line each; the exit status\n"
        "is 0 when every input was analysed, 1 when one could not be, 2 for a wrong command\n"
        "line. Pictures are written whole or not at all.\n";

    return juce::String (text).replace ("LIMITS", SizeLimits());
}

OfflineOptions OfflineOptions::Parse (const juce::StringArray& args, juce::String& error)
{
    OfflineOptions options;
    bool modesGiven = false;
    error.clear();

    for (int i = 0; i < args.size() && error.isEmpty(); ++i)
    {
        const auto& arg = args[i];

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

        if (arg == "--report")
        {
            options.report = true;
            continue;
        }

        if (! arg.startsWith ("--"))
        {
            options.inputs.add (arg);
            continue;
        }

        if (! juce::StringArray { "--input", "--mode", "--out", "--size", "--rate", "--at" }.contains (arg))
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
            options.inputs.add (value);
        else if (arg == "--out")
            options.outputDirectory = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--mode")
            modesGiven = ParseModes (value, options.modes, error);
        else if (arg == "--size")
            ParseSize (value, options, error);
        else if (arg == "--rate" && ParseNumber (arg, value, 1000.0, 768000.0, number, error))
            options.demoRate = number;
        else if (arg == "--at" && ParseNumber (arg, value, 0.0, 1.0e7, number, error))
            options.at = number;
    }

    if (error.isEmpty() && ! options.outputDirectory.has_value() && ! options.report)
        error = "nothing to do: give --out DIR, --report or both; see --help";

    if (error.isEmpty() && options.demoRate.has_value() && ! options.inputs.isEmpty())
        error = "--rate applies to the demo only; a file plays at its own rate";

    if (error.isEmpty() && ! modesGiven)
        ParseModes ("all", options.modes, error);

    return options;
}
