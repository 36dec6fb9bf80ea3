#pragma once

#include "StandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ostream>

/** The standalone program: one window, its settings in ~/.config/Orvanta Zelto Meter.settings
    (on Windows in %APPDATA%\Orvanta Zelto Meter).
    --help and --version answer without opening it; without a display it says so and quits.

    Threads: the message thread.
*/
class StandaloneApplication : public juce::JUCEApplication
{
public:
    StandaloneApplication();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

private:
    /** Quits with an exit status after writing a text, instead of opening the window. */
    void Finish (int status, const juce::String& text, std::ostream& stream);

    juce::ApplicationProperties properties;
    std::unique_ptr<StandaloneWindow> window;
};
