#pragma once

#include "StandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The standalone program: one window, its settings in ~/.config/Orvanta Zelto Meter.settings.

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
    juce::ApplicationProperties properties;
    std::unique_ptr<StandaloneWindow> window;
};
