#include "StandaloneApplication.h"

StandaloneApplication::StandaloneApplication()
{
    // Where JUCE's own standalone program kept them, so that a device chosen before is kept.
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    properties.setStorageParameters (options);
}

const juce::String StandaloneApplication::getApplicationName() { return JucePlugin_Name; }

const juce::String StandaloneApplication::getApplicationVersion() { return JucePlugin_VersionString; }

bool StandaloneApplication::moreThanOneInstanceAllowed() { return true; }

void StandaloneApplication::initialise (const juce::String&)
{
    window = std::make_unique<StandaloneWindow> (*properties.getUserSettings());
    window->setVisible (true);
}

void StandaloneApplication::shutdown()
{
    window = nullptr;
    properties.saveIfNeeded();
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApplication(); }
