/*
 * Checks that `InputStatus::Describe` turns a device's state into one status line. The line either
 * names the device and its active inputs and rate, or says there is no input, or says the device
 * has stopped. A fake device reports fixed values for openness, input names, active input mask and
 * sample rate, so each expected string can be checked on its own. A null device must give the same
 * text as an open device with no active inputs.
 */
#include "plugin/InputStatus.h"

#include <gtest/gtest.h>

namespace
{
/** A device in a given state: open or stopped, with its inputs and rate. */
class FakeDevice : public juce::AudioIODevice
{
public:
    // The device name "system" and type "JACK" are what appear at the start of each expected line.
    FakeDevice (bool openNow, int inputs, int active, double rateNow)
        : AudioIODevice ("system", "JACK")
        , opened (openNow)
        , inputCount (inputs)
        , rate (rateNow)
    {
        // Sets the lowest `active` bits of the mask; when `active` is 0 no bit is set, which gives
        // the no-input message.
        activeInputs.setRange (0, active, true);
    }

    juce::StringArray getOutputChannelNames() override { return {}; }
    // Names follow the pattern capture_1, capture_2 and so on; the count is what the "of N inputs"
    // part reports.
    juce::StringArray getInputChannelNames() override
    {
        juce::StringArray names;
        for (int i = 0; i < inputCount; ++i)
            names.add ("capture_" + juce::String (i + 1));
        return names;
    }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    // Openness and playing state both come from `opened`, so the closed case is also stopped.
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return opened; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool opened;
    int inputCount;
    double rate;
    juce::BigInteger activeInputs;
};

TEST (InputStatus, SaysWhatTheInputIsOrWhyThereIsNone)
{
    struct Case
    {
        bool open;
        int inputs, active;
        double rate;
        const char* says;
    };

    // The stopped device is what a JACK server that quit leaves: closed, no inputs, no rate.
    const Case cases[] {
        { true, 2, 2, 48000.0, "JACK: system, 2 of 2 inputs at 48000 Hz" },
        { true, 8, 1, 96000.0, "JACK: system, 1 of 8 inputs at 96000 Hz" },
        { true, 2, 0, 48000.0, "No audio input: choose one with Audio input..." },
        { false, 0, 2, 0.0, "JACK: system has stopped: choose an input with Audio input..." },
    };

    for (const auto& c : cases)
    {
        // The closed case still sets two active bits: the stopped message must win over the mask
        // whenever the device is not open.
        FakeDevice device (c.open, c.inputs, c.active, c.rate);
        EXPECT_EQ (InputStatus::Describe (&device), c.says);
    }

    EXPECT_EQ (InputStatus::Describe (nullptr), "No audio input: choose one with Audio input...");
}
} // namespace
