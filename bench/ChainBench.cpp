// Cost of the audio thread per stereo frame: the floor (a processor that does nothing, called the
// same way), the pass-through with the editor long closed, and the measuring chain in every mode.
// The budgets are differences from the floor measured in the same run.

#include "BenchFixture.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr int blockSize = 512;

juce::AudioBuffer<float> NoiseBlock()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> level (-0.5f, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, level (random));
    return buffer;
}

void ProcessBlocks (benchmark::State& state, juce::AudioProcessor& processor)
{
    const auto source = NoiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns/frame"] = benchmark::Counter (
        (double) state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The floor: a processor whose processBlock does nothing. */
class NothingProcessor : public juce::AudioProcessor
{
public:
    NothingProcessor()
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Nothing"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

void Floor (benchmark::State& state)
{
    NothingProcessor processor;
    ProcessBlocks (state, processor);
}

void PassThroughOnly (benchmark::State& state)
{
    PreparedProcessor fixture (48000.0, false);
    ProcessBlocks (state, fixture.processor);
}

void MeasuringChain (benchmark::State& state)
{
    PreparedProcessor fixture (48000.0, true);
    fixture.ClickMode ((int) state.range (0));
    ProcessBlocks (state, fixture.processor);
    state.SetLabel (ZeltoMeter::modeNames[state.range (0)]);
}
} // namespace

BENCHMARK (Floor);
BENCHMARK (PassThroughOnly);
BENCHMARK (MeasuringChain)->DenseRange (0, ZeltoMeter::numModes - 1);
