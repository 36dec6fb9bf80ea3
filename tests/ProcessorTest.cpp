/*
 * Tests the meter's audio processor through its public hooks: which bus layouts it accepts, which
 * host sample rates reach its engine, how creating and deleting editors moves the engine component
 * and changes the open-window count, and that it stores no state and reports one fixed program.
 * Each test builds its own processor, so nothing carries over between tests. The two-window test
 * depends on both editors refreshing the same mainMeter, and on processBlock still feeding
 * peakSinceRefresh after one window has closed.
 */
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using juce::AudioChannelSet;

// One row of the layout table: an input set, an output set, and whether the processor should
// accept that pair.
struct LayoutCase
{
    AudioChannelSet in, out;
    bool accepted;
};

TEST (MeterProcessor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    // Only equal mono or stereo on both sides passes; mismatched widths, 5.1, and a disabled bus
    // on either side are all refused.
    const std::vector<LayoutCase> cases {
        { AudioChannelSet::mono(), AudioChannelSet::mono(), true },
        { AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::stereo(), AudioChannelSet::mono(), false },
        { AudioChannelSet::mono(), AudioChannelSet::stereo(), false },
        { AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false },
        { AudioChannelSet::stereo(), AudioChannelSet::disabled(), false },
        { AudioChannelSet::disabled(), AudioChannelSet::disabled(), false },
    };

    OrvantaZeltoMeterAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // An empty BusesLayout has no input or output bus at all, and it must be refused too.
    EXPECT_FALSE (processor.checkBusesLayoutSupported ({})) << "no buses at all";
}

// Sets the rate details before prepareToPlay, as a host does, then reads back the rate the engine
// was configured with, as a whole number.
int PrepareAt (OrvantaZeltoMeterAudioProcessor& processor, double rate)
{
    processor.setRateAndBufferSizeDetails (rate, 512);
    processor.prepareToPlay (rate, 512);
    return processor.engine.engineRate.load();
}

TEST (MeterProcessor, ConfiguresTheEngineOnlyWithAcceptableHostRates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Sequence
    {
        std::vector<double> rates;
        int expected;
    };

    // The last engine rate after each sequence is what counts. A refused rate leaves the previous
    // one in place, so 44100 followed by 0 stays 44100, and with no earlier rate the engine
    // reports 96000. The value 999 is refused while 999.0001 is taken and stored as 999, so the
    // lower bound lies between them; NaN and 10000000001 are refused as well.
    const std::vector<Sequence> sequences {
        { { 44100.0 }, 44100 },
        { { 44100.0, 0.0 }, 44100 },
        { { 44100.0, 500.0 }, 44100 },
        { { 999.0 }, 96000 },
        { { 999.0001 }, 999 },
        { { nan }, 96000 },
        { { 48000.0, nan }, 48000 },
        { { 48000.0, 10000000001.0 }, 48000 },
        { { 48000.0, 192000.0 }, 192000 },
    };

    for (const auto& sequence : sequences)
    {
        // A fresh processor for each sequence, so an earlier case's rate cannot decide a later
        // one.
        OrvantaZeltoMeterAudioProcessor processor;
        int configured = 0;

        for (const double rate : sequence.rates)
            configured = PrepareAt (processor, rate);

        EXPECT_EQ (configured, sequence.expected) << "last rate " << sequence.rates.back();
    }
}

TEST (MeterProcessor, EditorOpenFollowsTheEditorsLife)
{
    OrvantaZeltoMeterAudioProcessor processor;
    EXPECT_FALSE (processor.openEditors.load() > 0);

    // createEditor must raise openEditors and move the engine component into the new editor,
    // visible there.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (processor.openEditors.load() > 0);
    EXPECT_EQ (processor.engine.getParentComponent(), editor.get());
    EXPECT_TRUE (processor.engine.isVisible());

    // editorBeingDeleted comes before the editor is destroyed; the count must drop and the engine
    // must be detached so it is not deleted along with the editor.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_FALSE (processor.openEditors.load() > 0);
    EXPECT_EQ (processor.engine.getParentComponent(), nullptr) << "the engine outlives the editor";
}

// A host may show one processor in two windows: closing one of them must not stop the other's
// measuring, nor leave it without its buttons; and two windows refresh no faster than one.
TEST (MeterProcessor, TwoEditorsOfOneProcessor)
{
    OrvantaZeltoMeterAudioProcessor processor;
    // The 4096-sample block size matches the buffer processed later in this test.
    processor.setRateAndBufferSizeDetails (48000.0, 4096);
    processor.prepareToPlay (48000.0, 4096);
    std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> first (
        dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
    std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> second (
        dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
    EXPECT_EQ (processor.openEditors.load(), 2);

    auto& meter = processor.engine.mainMeter;
    meter.Accumulate (1.0f, 1.0f);
    // The second window's Refresh 5000000 after the first is too soon to count as another refresh,
    // so the display holds 1.0; a call 20000000 after the first lowers it by exactly one falloff
    // step.
    first->Refresh (1000000000);
    second->Refresh (1000000000 + 5000000);
    EXPECT_EQ (meter.peakDisplay[0], 1.0f) << "one refresh between the two windows";
    second->Refresh (1000000000 + 20000000);
    EXPECT_FLOAT_EQ (meter.peakDisplay[0], 1.0f - ZeltoMeter::mainParameters.falloff);

    // Closing the second window must hand the engine back to the first one, which is still open.
    processor.editorBeingDeleted (second.get());
    second.reset();
    EXPECT_EQ (processor.openEditors.load(), 1);
    EXPECT_EQ (processor.engine.getParentComponent(), first.get()) << "the open window takes the buttons";

    // Far more than the countdown after a close: the open window still sees new peaks.
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    // A hundred blocks of 4096 samples at 48 kHz is about 8.5 seconds of audio.
    for (int block = 0; block < 100; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
    // The peak is cleared first, so a reading of 0.25 can only come from the block that follows.
    meter.peakSinceRefresh[0] = 0.0f;
    buffer.setSample (0, 10, 0.25f);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (meter.peakSinceRefresh[0].load(), 0.25f);

    // Closing the last window brings the count to zero and leaves the engine with no parent.
    processor.editorBeingDeleted (first.get());
    first.reset();
    EXPECT_EQ (processor.openEditors.load(), 0);
    EXPECT_EQ (processor.engine.getParentComponent(), nullptr);
}

// Renaming or switching programs is ignored, and getStateInformation leaves a block that already
// holds three bytes exactly as it was.
TEST (MeterProcessor, KeepsNoStateAndOneNamedProgram)
{
    OrvantaZeltoMeterAudioProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    processor.changeProgramName (0, "Renamed");
    processor.setCurrentProgram (0);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    juce::MemoryBlock state ("abc", 3);
    processor.getStateInformation (state);
    EXPECT_EQ (state, juce::MemoryBlock ("abc", 3)) << "the block is left as it came";

    EXPECT_EQ (processor.getName(), "Orvanta Zelto Meter");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
}
} // namespace
