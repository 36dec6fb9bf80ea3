#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

// JUCE's holder of a plug-in in a standalone program; its header needs the modules above first.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

/** The standalone program's window: the editor, under a bar that names the audio input and opens
    its settings.

    An analyser has nothing to play back, so the audio device is opened for input only (one or two
    channels): nothing can feed back into a microphone, and there is no guard to untick. The
    settings offer inputs only, and no MIDI. The chosen device is kept in the settings for the next
    start.

    Threads: the message thread.
*/
class StandaloneWindow : public juce::DocumentWindow
{
public:
    explicit StandaloneWindow (juce::PropertySet& settings);
    ~StandaloneWindow() override;

    void closeButtonPressed() override;

    /** The bar above the editor, in pixels. */
    static constexpr int barHeight = 28;

private:
    class Content;

    juce::StandalonePluginHolder holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
