#pragma once

#include "maker/AudioProcessorOrvanta.h"
#include "meter/ZeltoMeter.h"

#include <atomic>
#include <cstdint>
#include <vector>

class OrvantaZeltoMeterAudioProcessorEditor;

/** The plug-in's processor: passes audio through and owns the measurement engine.

    Threads: construction, prepareToPlay, createEditor and the program and state calls run on
    a host or message thread; ProcessPerSample runs on the audio thread.
*/
class OrvantaZeltoMeterAudioProcessor : public juce::AudioProcessorOrvanta
{
public:
    OrvantaZeltoMeterAudioProcessor();
    ~OrvantaZeltoMeterAudioProcessor() override;

    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessorOrvanta::processBlock;

    void PreCalculate() override;
    StereoSample ProcessPerSample (StereoSample sample) override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Accepts the host's rate when it lies in (999, 10000000001), else keeps the last accepted. */
    double TakeHostSampleRate();
    /** Whether a host rate lies in that range; false for NaN. */
    static bool AcceptsSampleRate (double rate) noexcept { return rate > 999.0 && rate < 10000000001.0; }

    /** [message thread] Configures the engine when the audio thread needed buffers of new sizes
        and measures nothing until then. */
    void ConfigureIfAudioThreadCouldNot();

    /** [message thread] An editor of this processor has been built or is being destroyed. The
        engine component lives in one open editor; when that one closes, another takes it. */
    void EditorOpened (OrvantaZeltoMeterAudioProcessorEditor& editor);
    void EditorClosing (OrvantaZeltoMeterAudioProcessorEditor& editor);

    /** Samples measured after the last editor closes. */
    static constexpr int analysisAfterClose = 300000;

    ZeltoMeter engine;
    /** [message thread writes, audio thread reads] How many editors are open: a host may show
        one processor in two windows, and measuring runs while any of them is open. */
    std::atomic<int> openEditors { 0 };
    /** [message thread] When any editor last refreshed the displays, in steady-clock
        nanoseconds: two windows refresh them no more often than one. */
    std::int64_t lastDisplayRefresh = 0;
    /** [audio thread] Samples of measuring left after the editor closed. */
    int analysisCountdown = 0;
    /** [audio thread] Host position in seconds seen on the previous sample. */
    double lastTransportPosition = -1000.0;
    /** [audio thread] An engine reconfiguration is due at the next sample taken while playing. */
    bool resetPending = true;
    /** [audio thread sets, configuring threads clear] The engine needs buffers of other sizes
        than it has, which the audio thread never allocates; nothing is measured meanwhile. */
    std::atomic<bool> measuringSuspended { false };

private:
    /** [message thread] The open editors, oldest first. */
    std::vector<OrvantaZeltoMeterAudioProcessorEditor*> editors;

    void ReadTransport();
    void WatchTransport();
    void MeasureRun (const float* left, const float* right, int count);

    // Per block, on the audio thread: whether the configuration guard is held, and what the
    // play head reported for the block.
    bool measuringBlock = false;
    double blockPosition = 0.0;
    bool blockPlaying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantaZeltoMeterAudioProcessor)
};
