#pragma once

#include "ChangedRegions.h"
#include "PluginProcessor.h"
#include "maker/OrvantaLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

/** The plug-in's window. It owns nothing of the measurement: it shows the processor's engine
    component, lays out the engine's meters, views and buttons, refreshes the displays at each
    vertical blank (at most every 13 ms), repaints the regions whose values changed and paints
    everything but the buttons.

    Threads: everything here runs on the message thread.
*/
class OrvantaZeltoMeterAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    /** Refreshes closer together than this are skipped, whatever the display's rate. */
    static constexpr std::int64_t minimumRefreshInterval = 13000000;
    /** The sizes a user may give the window. */
    static constexpr int minimumWidth = 300, minimumHeight = 200, maximumSize = 8192;

    explicit OrvantaZeltoMeterAudioProcessorEditor (OrvantaZeltoMeterAudioProcessor& owner);
    ~OrvantaZeltoMeterAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The vertical-blank callback, with the time in nanoseconds of a steady clock. Tests and
        offline renderers pass their own clock. */
    void Refresh (std::int64_t nowNanoseconds);

    static std::int64_t SteadyNanoseconds();

    /** Takes over the engine component from another window of the same processor that closes. */
    void AdoptEngine();

private:
    /** The engine's layout values are this window's: another window of the same processor may
        have laid it out for another size since. */
    bool LaidOutForThisSize() const;

    /** Repaints the regions whose display values changed since the last refresh, and nothing
        when none did or the window cannot be seen. */
    void RepaintChanged();

    /** Asks whether the window can be seen, at most every showingCheckInterval (each answer is
        a round trip to the window system). A minimised window's peer goes on refreshing it, and
        painting it would cost as much as showing it; when it shows again it is painted whole. */
    void CheckShowing (std::int64_t nowNanoseconds);
    static constexpr std::int64_t showingCheckInterval = 250000000;

    OrvantaZeltoMeterAudioProcessor& meterProcessor;
    ChangedRegions changedRegions;
    bool layoutDone = false;
    OrvantaLookAndFeel lookAndFeel;
    std::int64_t lastRefreshTime = 0;
    std::int64_t lastShowingCheck = 0;
    bool showingChecked = false, showing = true;
    float displayScale = 1.0f;
    juce::VBlankAttachment vBlankAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantaZeltoMeterAudioProcessorEditor)
};
