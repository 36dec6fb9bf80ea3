#include "InputStatus.h"

juce::String InputStatus::Describe (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return "No audio input: choose one with Audio input...";

    const auto name = device->getTypeName() + ": " + device->getName();

    if (! device->isOpen())
        return name + " has stopped: choose an input with Audio input...";

    if (device->getActiveInputChannels().isZero())
        return "No audio input: choose one with Audio input...";

    return name + ", " + juce::String (device->getActiveInputChannels().countNumberOfSetBits()) + " of "
           + juce::String (device->getInputChannelNames().size()) + " inputs at "
           + juce::String ((int) device->getCurrentSampleRate()) + " Hz";
}
