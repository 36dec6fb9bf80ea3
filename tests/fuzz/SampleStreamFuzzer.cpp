// libFuzzer target: the bytes play a hostile host. They choose the layout, the rates (absurd ones
// included), whether and when the processor is prepared, block sizes, samples of any bit pattern,
// the play head's reports, editors opening and closing, mode clicks, refreshes, paints and
// resizes. After every step the processor must hold up:
// - the output is the input with only the values beyond the limits limited, bit for bit;
// - processBlock neither allocates nor frees memory;
// - every value the editor draws is finite and within its range.

#include "../DrawableValues.h"
#include "../PassThroughPatterns.h"
#include "../TestPlayHead.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));

namespace
{
thread_local bool counting = false;
std::atomic<int> allocations { 0 };

void AllocationHook (const volatile void*, size_t)
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void ReleaseHook (const volatile void*)
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void Check (bool condition)
{
    if (! condition)
        std::abort();
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double rates[] = { 0.0,     nan,     -48000.0, 999.0,    8000.0, 44100.0,
                             48000.0, 96000.0, 384000.0, 768000.0, 1.0e9 };
constexpr int blockLimits[] = { 1, 17, 64, 512, 4096 };

/** Samples of every kind: raw bit patterns from the input, awkward values, a sine, silence. */
class SampleSource
{
public:
    explicit SampleSource (FuzzedDataProvider& provider)
        : kind (provider.ConsumeIntegralInRange (0, 3))
        , state (provider.ConsumeIntegral<std::uint32_t>() | 1u)
    {
    }

    float Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        static constexpr std::uint32_t awkward[] = { 0x7fc00000u, 0xffc00001u, 0x7f800000u, 0xff800000u,
                                                     0x000116c2u, 0x80000001u, 0x80000000u, 0x7149f2cau,
                                                     0xf149f2cau, 0xc20c0000u, 0x41c80000u, 0x3f800000u };

        switch (kind)
        {
            case 0:
                return passthrough::FromBits (state);
            case 1:
                return passthrough::FromBits (awkward[state % std::size (awkward)]);
            case 2:
                return 0.5f * (float) std::sin (0.05 * (double) (++phase));
            default:
                return 0.0f;
        }
    }

private:
    int kind;
    std::uint32_t state;
    long phase = 0;
};

/** One host session driven by the input. */
class Session
{
public:
    explicit Session (FuzzedDataProvider& p)
        : provider (p)
    {
        const bool mono = provider.ConsumeBool();
        maxBlock = provider.PickValueInArray (blockLimits);
        processor.setPlayConfigDetails (mono ? 1 : 2, mono ? 1 : 2, provider.PickValueInArray (rates),
                                        maxBlock);
        channels = processor.getTotalNumOutputChannels();
        processor.setPlayHead (&playHead);

        if (provider.ConsumeBool())
            processor.prepareToPlay (processor.getSampleRate(), maxBlock);
    }

    ~Session()
    {
        while (! editors.empty())
            CloseEditor();
    }

    void Step()
    {
        switch (provider.ConsumeIntegralInRange (0, 9))
        {
            case 0:
            case 1:
                ProcessBlock();
                break;
            case 2:
                if (editors.size() < 2)
                    editors.emplace_back (
                        dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
                break;
            case 3:
                if (! editors.empty())
                    CloseEditor();
                break;
            case 4:
            {
                auto& button = processor.engine.modeButtons[provider.ConsumeIntegralInRange (0, 5)];
                if (button.isEnabled())
                    processor.engine.buttonClicked (&button);
                break;
            }
            case 5:
                Refresh();
                break;
            case 6:
                Paint();
                break;
            case 7:
                if (! editors.empty())
                    editors.back()->setSize (provider.ConsumeIntegralInRange (300, 1200),
                                             provider.ConsumeIntegralInRange (200, 900));
                break;
            case 8:
                // Each configuration at the highest rates builds transforms of millions of
                // points: a few per session cover the paths.
                if (++prepares <= maxPrepares)
                {
                    processor.setRateAndBufferSizeDetails (provider.PickValueInArray (rates), maxBlock);
                    processor.prepareToPlay (processor.getSampleRate(), maxBlock);
                }
                break;
            default:
                // A host that changes the rate on another thread without preparing.
                processor.setRateAndBufferSizeDetails (provider.PickValueInArray (rates), maxBlock);
                break;
        }
    }

private:
    void MovePlayHead()
    {
        switch (provider.ConsumeIntegralInRange (0, 5))
        {
            case 0:
                playHead.seconds = playHead.seconds.load() + 0.01;
                break;
            case 1:
                playHead.seconds = provider.ConsumeFloatingPointInRange (-1.0e4, 1.0e4);
                break;
            case 2:
                playHead.seconds =
                    provider.PickValueInArray ({ nan, std::numeric_limits<double>::infinity(), 1.0e300 });
                break;
            case 3:
                playHead.hasPosition = ! playHead.hasPosition.load();
                break;
            case 4:
                playHead.playing = ! playHead.playing.load();
                break;
            default:
                break;
        }
    }

    void ProcessBlock()
    {
        MovePlayHead();
        const int size = provider.ConsumeIntegralInRange (0, maxBlock);
        SampleSource source (provider);
        juce::AudioBuffer<float> buffer (channels, size);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < size; ++i)
                buffer.setSample (ch, i, source.Next());

        const juce::AudioBuffer<float> input (buffer);
        juce::MidiBuffer midi;
        const int before = allocations.load();
        counting = true;
        processor.processBlock (buffer, midi);
        counting = false;
        Check (allocations.load() == before);

        const float lower[] = { juce::AudioProcessorOrvanta::leftLower,
                                juce::AudioProcessorOrvanta::rightLower };
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < size; ++i)
                Check (passthrough::Bits (buffer.getSample (ch, i))
                       == passthrough::Expected (input.getSample (ch, i), lower[ch],
                                                 juce::AudioProcessorOrvanta::upperLimit));
    }

    void Refresh()
    {
        if (editors.empty())
            return;

        clock += provider.ConsumeIntegralInRange<std::int64_t> (0, 40000000);
        editors[provider.ConsumeIntegralInRange<size_t> (0, editors.size() - 1)]->Refresh (clock);
        Check (drawable::FirstProblem (processor.engine).empty());
    }

    void Paint()
    {
        if (editors.empty())
            return;

        auto& editor = *editors.back();
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
    }

    void CloseEditor()
    {
        processor.editorBeingDeleted (editors.back().get());
        editors.pop_back();
    }

    FuzzedDataProvider& provider;
    OrvantaZeltoMeterAudioProcessor processor;
    TestPlayHead playHead;
    std::vector<std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor>> editors;
    static constexpr int maxPrepares = 2;
    int prepares = 0;
    int maxBlock = 512;
    int channels = 2;
    std::int64_t clock = 1000000000;
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: the framework's singletons that the editors create would be destroyed
    // after the list that shuts them down.
    static const auto* const juce = new juce::ScopedJuceInitialiser_GUI();
    (void) juce;
    __sanitizer_install_malloc_and_free_hooks (AllocationHook, ReleaseHook);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider (data, size);
    Session session (provider);

    for (int step = 0; step < 64 && provider.remaining_bytes() > 0; ++step)
        session.Step();

    return 0;
}
