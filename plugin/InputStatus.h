#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** What the standalone program's bar says about its audio input.

    Threads: the message thread.
*/
class InputStatus
{
public:
    /** The device, its active inputs and rate; or that there is none, or that it has stopped
        (a JACK server that quit leaves its device closed, with no inputs and no rate). */
    static juce::String Describe (juce::AudioIODevice* device);
};
