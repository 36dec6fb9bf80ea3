#include "StandaloneApplication.h"

#include <iostream>

namespace
{
juce::String ProgramName()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
}

// Where each system keeps a program's settings: ~/.config on Linux, as JUCE's own standalone
// program kept them there (so a device chosen before is kept), %APPDATA% on Windows.
#if JUCE_WINDOWS
constexpr auto settingsFolder = JucePlugin_Name;
constexpr auto settingsPlace = "%APPDATA%\\" JucePlugin_Name "\\" JucePlugin_Name ".settings";
constexpr auto audioSystems = "Windows Audio or DirectSound";
#else
constexpr auto settingsFolder = "~/.config";
constexpr auto settingsPlace = "~/.config/" JucePlugin_Name ".settings";
constexpr auto audioSystems = "ALSA or JACK";
#endif

juce::String Usage()
{
    return "Usage: " + ProgramName()
           + " [--help | --version]\n"
             "\n"
             "Level meters and analysis views of an audio input ("
           + audioSystems
           + "), in a window.\n"
             "The audio device is opened for input only; the button \"Audio input...\" chooses it\n"
             "and its channels, and the choice is kept in "
           + settingsPlace
           + ".\n"
             "\n"
             "  --help      show this text\n"
             "  --version   show the version\n"
             "\n"
             "Exit status: 0 when the window was closed or an option answered, 1 when there is no\n"
             "display to open the window on, 2 when the command line is wrong.\n";
}

/** Why there is no display to open a window on, or nothing when there is one. */
juce::String DisplayProblem()
{
    if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return {};

    const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    return name.isEmpty() ? "cannot open the display: DISPLAY is not set" : "cannot open the display " + name;
}
} // namespace

StandaloneApplication::StandaloneApplication()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.folderName = settingsFolder;
    properties.setStorageParameters (options);
}

const juce::String StandaloneApplication::getApplicationName() { return JucePlugin_Name; }

const juce::String StandaloneApplication::getApplicationVersion() { return JucePlugin_VersionString; }

bool StandaloneApplication::moreThanOneInstanceAllowed() { return true; }

void StandaloneApplication::initialise (const juce::String&)
{
    // The options answer before any window or audio device exists, so they work without a
    // display, from a terminal or a script.
    const auto args = getCommandLineParameterArray();

    if (args.contains ("--help") || args.contains ("-h"))
        return Finish (0, Usage(), std::cout);

    if (args.contains ("--version"))
        return Finish (0, JucePlugin_Name " " JucePlugin_VersionString "\n", std::cout);

    for (const auto& arg : args)
        if (arg.isNotEmpty())
            return Finish (2, ProgramName() + ": unknown argument " + arg + "; see --help\n", std::cerr);

    if (const auto problem = DisplayProblem(); problem.isNotEmpty())
        return Finish (1, ProgramName() + ": " + problem + "\n", std::cerr);

    window = std::make_unique<StandaloneWindow> (*properties.getUserSettings());
    window->setVisible (true);
}

void StandaloneApplication::Finish (int status, const juce::String& text, std::ostream& stream)
{
    stream << text << std::flush;
    setApplicationReturnValue (status);
    quit();
}

void StandaloneApplication::shutdown()
{
    window = nullptr;
    properties.saveIfNeeded();
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApplication(); }
