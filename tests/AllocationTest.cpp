// Proves that the audio thread's work allocates and frees nothing, a transport-jump
// reconfiguration included. Every allocation and release of this process goes through the
// counting malloc below, or, in a sanitizer's build, through the sanitizer's allocation hooks; it
// counts only on a thread that asked for it.

#include "TestPlayHead.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define ZELTO_SANITIZED 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define ZELTO_SANITIZED 1
    #endif
#endif

namespace
{
thread_local bool counting = false;
std::atomic<int> allocations { 0 };

void Count()
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#ifdef ZELTO_SANITIZED
// A sanitizer owns the allocator; it reports every allocation and release to these hooks.
    #include <sanitizer/allocator_interface.h>

namespace
{
void AllocationHook (const volatile void*, size_t) { Count(); }
void ReleaseHook (const volatile void*) { Count(); }
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (AllocationHook, ReleaseHook);
} // namespace
#else
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        Count();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        Count();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        Count();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        Count();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        Count();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        Count();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12;
    }

    void free (void* pointer)
    {
        if (pointer != nullptr)
            Count();

        __libc_free (pointer);
    }
}
#endif

namespace
{
/** Counts the allocations and releases made on this thread while fn runs. */
template <typename Fn>
int AllocationsDuring (Fn&& fn)
{
    const int before = allocations.load();
    counting = true;
    fn();
    counting = false;
    return allocations.load() - before;
}

TEST (Allocation, TheCounterSeesAllocations)
{
    EXPECT_GT (AllocationsDuring ([] { delete new juce::AudioBuffer<float> (2, 4096); }), 0);
}

TEST (Allocation, ReconfiguringAtTheSameRateAllocatesNothing)
{
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f })
        for (int mode = 0; mode < ZeltoMeter::numModes; ++mode)
        {
            ZeltoMeter engine;
            engine.analysisMode = mode;
            engine.Init (rate);

            auto result = ZeltoMeter::AudioThreadInit::busy;
            EXPECT_EQ (AllocationsDuring ([&] { result = engine.InitFromAudioThread (rate); }), 0)
                << rate << " Hz, mode " << mode;
            EXPECT_EQ (result, ZeltoMeter::AudioThreadInit::done);
        }
}

TEST (Allocation, ProcessingAJumpingTransportAllocatesNothing)
{
    OrvantaZeltoMeterAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    processor.engine.buttonClicked (&processor.engine.modeButtons[5]);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    const int during = AllocationsDuring (
        [&]
        {
            for (int block = 0; block < 200; ++block)
            {
                buffer.clear();
                buffer.setSample (0, 7, 0.5f);
                playHead.seconds =
                    block % 50 == 0 ? 100.0 * block : playHead.seconds.load() + 512.0 / 48000.0;
                processor.processBlock (buffer, midi);
            }
        });

    EXPECT_EQ (during, 0);
    EXPECT_FALSE (processor.resetPending) << "the jumps did reconfigure";
    processor.editorBeingDeleted (editor.get());
}
/** Blocks of a playing host that jumps now and then; returns the allocations they made. */
int PlayJumpingBlocks (OrvantaZeltoMeterAudioProcessor& processor, TestPlayHead& playHead, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    return AllocationsDuring (
        [&]
        {
            for (int block = 0; block < blocks; ++block)
            {
                buffer.clear();
                buffer.setSample (0, 7, 0.5f);
                playHead.seconds = block % 20 == 0 ? 10.0 * block : playHead.seconds.load() + 512.0 / 48000.0;
                processor.processBlock (buffer, midi);
            }
        });
}

TEST (Allocation, BlocksBeforeThePrepareAllocateNothing)
{
    // The editor, opened before the prepare, configured the engine at the announced rate: the
    // blocks a host sends before preparing are measured and allocate nothing.
    OrvantaZeltoMeterAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> editor (
        dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
    EXPECT_EQ (processor.engine.bpmCountView.fftSize, 524288);

    EXPECT_EQ (PlayJumpingBlocks (processor, playHead, 50), 0);
    EXPECT_FALSE (processor.measuringSuspended.load());
    EXPECT_EQ (processor.engine.mainMeter.peakSinceRefresh[0].load(), 0.5f);
    processor.editorBeingDeleted (editor.get());
}

TEST (Allocation, ARateChangedElsewhereWaitsForAThreadThatMayAllocate)
{
    OrvantaZeltoMeterAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> editor (
        dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
    processor.engine.buttonClicked (&processor.engine.modeButtons[5]);
    PlayJumpingBlocks (processor, playHead, 5);

    // Another thread announces a rate of another class without preparing.
    processor.setRateAndBufferSizeDetails (192000.0, 512);
    EXPECT_EQ (PlayJumpingBlocks (processor, playHead, 100), 0);
    EXPECT_TRUE (processor.measuringSuspended.load());
    EXPECT_EQ (processor.engine.engineRate.load(), 48000) << "the old configuration stays whole";
    EXPECT_EQ (processor.engine.bpmCountView.fftSize, 524288);

    editor->Refresh (1000000000);
    EXPECT_FALSE (processor.measuringSuspended.load());
    EXPECT_EQ (processor.engine.engineRate.load(), 192000);
    EXPECT_EQ (processor.engine.bpmCountView.fftSize, 2097152);
    processor.editorBeingDeleted (editor.get());
}
} // namespace
