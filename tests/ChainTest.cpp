/*
 * Drives the plugin processor as a host would, with a scripted play head, to check when the engine
 * measures and when it reconfigures. Measuring runs while an editor is open and for a countdown of
 * samples after editorBeingDeleted. The play head's position decides whether a jump resets the
 * engine, and resetPending holds that reset back until the transport plays. A probe changes the
 * host rate without a prepare, so a reconfiguration shows as a new engineRate. Further tests feed
 * NaN, infinities and denormals through the chain, require the audio to pass bit for bit, and
 * compare the vector measuring path with the per-sample one state word by state word.
 */
#include "DrawableValues.h"
#include "PassThroughPatterns.h"
#include "Signals.h"
#include "TestPlayHead.h"
#include "maker/OrvantaSimd.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
/** A prepared processor with a play head, and helpers to open and close its editor. */
class Chain : public ::testing::Test
{
protected:
    // The play head is attached first, and the rate is announced before prepareToPlay, in the
    // order a host uses.
    void SetUp() override
    {
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
    }

    // A test that leaves an editor open still tells the processor it is going before the editor is
    // destroyed.
    void TearDown() override { CloseEditor(); }

    void OpenEditor() { editor.reset (processor.createEditor()); }

    void CloseEditor()
    {
        // The processor is told before the editor is destroyed; the tests below count their
        // post-close samples from this call.
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());

        editor.reset();
    }

    /** Processes length samples of a constant value, then optionally one sample of `last`. */
    void Process (int length, float value = 0.0f)
    {
        juce::MidiBuffer midi;

        // Blocks hold at most 4096 samples, so 10000 samples go as 4096, 4096 and 1808, and a
        // length of 0 processes nothing.
        for (int done = 0; done < length; done += 4096)
        {
            const int count = std::min (4096, length - done);
            juce::AudioBuffer<float> buffer (2, count);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, count);
            processor.processBlock (buffer, midi);
        }
    }

    // This is the left channel's largest measured value since it was last cleared; the NaN test
    // relies on it keeping 0.5 across later, quieter blocks.
    float MainPeak() { return processor.engine.mainMeter.peakSinceRefresh[0].load(); }

    /** The host's rate changes without a prepare, so a reconfiguration on the audio thread
        shows as a new engine rate. */
    void ArmReconfigurationProbe() { processor.setRateAndBufferSizeDetails (44100.0, 512); }
    // Every prepare here uses 48000, so 44100 can only come from the armed rate.
    bool Reconfigured() { return processor.engine.engineRate.load() == 44100; }

    OrvantaZeltoMeterAudioProcessor processor;
    TestPlayHead playHead;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// SetUp opens no editor, so the block passes through untouched, nothing is measured, and
// resetPending stays set even with the play head at 100 s.
TEST_F (Chain, WithoutAnEditorNothingIsMeasured)
{
    playHead.seconds = 100.0;
    ArmReconfigurationProbe();

    juce::AudioBuffer<float> buffer (2, 256);
    const auto noise = signals::Noise (256);
    buffer.copyFrom (0, 0, noise.data(), 256);
    // The right channel is the noise scaled by −0.5, so the two channels differ.
    buffer.copyFrom (1, 0, noise.data(), 256, -0.5f);
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (MainPeak(), 0.0f);
    EXPECT_EQ (processor.engine.mainMeter.meanSquare[1].load(), 0.0f);
    EXPECT_FALSE (Reconfigured()) << "the transport watch is idle too";
    EXPECT_TRUE (processor.resetPending);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}

// Closing the editor starts a countdown of 300000 samples (6.25 s at 48 kHz). After 299999 silent
// samples the 0.5 sample is the 300000th and is measured; after 300000 it is the 300001st and is
// not. Either way the countdown ends at 0.
TEST_F (Chain, MeasuresExactly300000SamplesAfterTheEditorCloses)
{
    struct Case
    {
        int silenceAfterClose;
        bool measured;
    };

    for (const auto c : { Case { 299999, true }, Case { 300000, false } })
    {
        // The fixture's processor carries over from the first case, so the peak is cleared and the
        // editor is reopened to restart the countdown.
        processor.engine.mainMeter.peakSinceRefresh[0].store (0.0f);
        OpenEditor();
        Process (10);
        CloseEditor();
        Process (c.silenceAfterClose);
        Process (1, 0.5f);
        EXPECT_EQ (MainPeak() > 0.0f, c.measured) << c.silenceAfterClose << " samples after closing";
        EXPECT_EQ (processor.analysisCountdown, 0);
    }
}

TEST_F (Chain, ReopeningTheEditorRestartsTheCountdown)
{
    OpenEditor();
    Process (10);
    CloseEditor();
    // This stops 200000 samples into the first countdown; without a restart on reopening, the 0.5
    // sample would come 500010 samples after the first close and go unmeasured.
    Process (200000);
    OpenEditor();
    Process (10);
    CloseEditor();
    Process (299999);
    Process (1, 0.5f);
    EXPECT_GT (MainPeak(), 0.0f);
}

// The limit is strict in both directions: a jump of exactly one second leaves the engine alone,
// while one of 1.0000001 s reconfigures it.
TEST_F (Chain, JumpsOfMoreThanOneSecondReconfigureWhilePlaying)
{
    struct Case
    {
        double jump;
        bool reconfigures;
    };

    for (const auto c :
         { Case { 1.0, false }, Case { -1.0, false }, Case { 1.0000001, true }, Case { -1.0000001, true } })
    {
        // A fresh processor per case keeps a reconfiguration in one case from carrying into the
        // next.
        OrvantaZeltoMeterAudioProcessor fresh;
        fresh.setPlayHead (&playHead);
        fresh.setRateAndBufferSizeDetails (48000.0, 512);
        fresh.prepareToPlay (48000.0, 512);
        std::unique_ptr<juce::AudioProcessorEditor> view (fresh.createEditor());
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();

        playHead.seconds = 10.0;
        fresh.processBlock (buffer, midi);
        EXPECT_FALSE (fresh.resetPending) << "the first measured sample always counts as a jump";

        // The rate is armed only after the first block, so that block's own reset cannot account
        // for a 44100 reading.
        fresh.setRateAndBufferSizeDetails (44100.0, 512);
        playHead.seconds = 10.0 + c.jump;
        fresh.processBlock (buffer, midi);
        EXPECT_EQ (fresh.engine.engineRate.load() == 44100, c.reconfigures) << "jump " << c.jump;

        fresh.editorBeingDeleted (view.get());
    }
}

// Playing is false from the start, so the move to 5 s is held in resetPending; setting recording,
// while playing stays false, is enough to release it.
TEST_F (Chain, AJumpWhileStoppedWaitsUntilTheHostPlays)
{
    OpenEditor();
    playHead.playing = false;
    playHead.seconds = 5.0;
    ArmReconfigurationProbe();
    Process (100);
    EXPECT_FALSE (Reconfigured());
    EXPECT_TRUE (processor.resetPending);

    playHead.recording = true;
    Process (100);
    EXPECT_TRUE (Reconfigured()) << "recording counts as playing";
    EXPECT_FALSE (processor.resetPending);
}

// Without a position, the transport reads as stopped at 0 s and never reconfigures; with no play
// head at all, the constant 0.25 input is still measured exactly.
TEST_F (Chain, NoPlayHeadOrNoPositionCountsAsStoppedAtZero)
{
    OpenEditor();
    ArmReconfigurationProbe();
    playHead.hasPosition = false;
    Process (100);
    EXPECT_FALSE (Reconfigured());
    EXPECT_EQ (processor.lastTransportPosition, 0.0);

    processor.setPlayHead (nullptr);
    Process (100, 0.25f);
    EXPECT_FALSE (Reconfigured());
    EXPECT_EQ (MainPeak(), 0.25f) << "measuring goes on without a play head";
}

// A NaN block must pass through untouched and count as silence: no meter, filter state or peak
// picks it up, so the 0.5 peak survives both the NaN block and the quieter 0.25 block after it.
TEST_F (Chain, NotANumberIsMeasuredAsSilenceAndStillPassesThrough)
{
    OpenEditor();
    Process (1000, 0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), nan, 512);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), nan, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (std::isnan (buffer.getSample (0, 100)) && std::isnan (buffer.getSample (1, 511)));

    Process (1000, 0.25f);
    auto& engine = processor.engine;

    for (auto* meter : { &engine.mainMeter, &engine.harshMeter, &engine.subMeter })
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (std::isfinite (meter->meanSquare[ch].load()));
            EXPECT_TRUE (std::isfinite (meter->peakSinceRefresh[ch].load()));
        }

    // Filter states are checked as well, because a NaN fed into a recursive filter would stay in
    // its delays.
    EXPECT_TRUE (std::isfinite (engine.subLowPass.delay1Left[0])
                 && std::isfinite (engine.subLowPass.delay2Right[0]));
    EXPECT_TRUE (std::isfinite (engine.harshHighPass.firstOrderOutput[0]));
    EXPECT_EQ (MainPeak(), 0.5f);
}

// A host that opens the editor and sends blocks before preparing, and does not play: the editor
// configured the engine at the rate the host announced, so the blocks are measured with the
// scales they are read with.
TEST (MeterProcessor, AnEditorOpenedBeforeThePrepareMeasuresAtTheAnnouncedRate)
{
    OrvantaZeltoMeterAudioProcessor processor;
    TestPlayHead playHead;
    playHead.playing = false;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> editor (
        dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));

    auto& engine = processor.engine;
    // The editor alone configured the engine, at the 48000 announced to the processor, with no
    // prepare.
    EXPECT_TRUE (engine.IsConfigured());
    EXPECT_EQ (engine.engineRate.load(), 48000);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
    processor.processBlock (buffer, midi);

    EXPECT_FALSE (processor.measuringSuspended.load());
    // Refresh takes a clock in nanoseconds (the recovery test steps it by 16666667 per 60 Hz
    // refresh); the held peak of a 0.5 input is 20·log10 0.5 ≈ −6.02 dB.
    editor->Refresh (1000000000);
    EXPECT_NEAR (engine.mainMeter.heldPeakDb, -6.02f, 0.01f);
    processor.editorBeingDeleted (editor.get());
}

// A burst of NaN, infinities and huge values, then a -6 dBFS sine: every display is finite again
// at once, and once the burst's held peak has run its hold the main meter reads the sine.
TEST (MeterRecovery, AfterABurstOfGarbageEveryDisplayRecovers)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float garbage[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e30f, -1.0e30f };
    // 10^(−6/20) ≈ 0.501, the −6 dBFS amplitude.
    const float amplitude = std::pow (10.0f, -6.0f / 20.0f);
    const auto sine = signals::Sine (997.0, 48000.0, 48000, amplitude);

    for (int mode = 0; mode < ZeltoMeter::numModes; ++mode)
    {
        OrvantaZeltoMeterAudioProcessor processor;
        // 800 samples at 48 kHz last 1/60 s, so each block matches one refresh.
        processor.setRateAndBufferSizeDetails (48000.0, 800);
        processor.prepareToPlay (48000.0, 800);
        std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> editor (
            dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
        auto& engine = processor.engine;
        // Every mode but 0 is selected through its button, as a click would do it.
        if (mode != 0)
            engine.buttonClicked (&engine.modeButtons[mode]);

        juce::AudioBuffer<float> buffer (2, 800);
        juce::MidiBuffer midi;
        std::int64_t clock = 1000000000;
        size_t position = 0;

        // One 60 Hz refresh per block, as a display would.
        auto play = [&] (auto&& sample)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 800; ++i)
                    buffer.setSample (ch, i, sample (ch, i));
            processor.processBlock (buffer, midi);
            editor->Refresh (clock += 16666667);
        };

        // Thirty blocks of garbage, with the five values rotating by sample, channel and block, so
        // each sample slot meets every value.
        for (int block = 0; block < 30; ++block)
            play ([&] (int ch, int i) { return garbage[(size_t) (block + i + ch) % std::size (garbage)]; });

        const std::string where = "mode " + std::to_string (mode);
        // The main meter gets its full hold plus 60 refreshes (one second) for the burst's held
        // peak to expire; the other modes get 720 refreshes, which is 12 s.
        const int refreshes = mode == 0 ? ZeltoMeter::mainParameters.holdLength + 60 : 60 * 12;

        for (int block = 0; block < refreshes; ++block)
            play ([&] (int, int i) { return sine[(position + (size_t) i) % sine.size()]; }), position += 800;

        // Every mode must pass this check, not only the mode whose meter is read below.
        EXPECT_EQ (drawable::FirstProblem (engine), "") << where;

        if (mode == 0)
        {
            const auto& meter = engine.mainMeter;
            // Displays hold the level raised to the meter's power, so the 1/power root brings it
            // back to linear amplitude before dB; the RMS display is expected at −6 dB, the sine's
            // peak level, not its raw RMS of about −9 dB.
            auto dB = [&] (float display)
            { return 20.0 * std::log10 (std::pow (display, 1.0 / meter.power.load())); };
            EXPECT_NEAR (dB (meter.rmsDisplay[0]), -6.0, 0.05);
            EXPECT_NEAR (dB (meter.peakDisplay[1]), -6.0, 0.05);
            EXPECT_NEAR (meter.heldPeakDb, -6.0, 0.05);
        }

        processor.editorBeingDeleted (editor.get());
    }
}

// The harsh signal: the 632 Hz high-pass, then from 64 kHz up also the 20 kHz low-pass.
TEST (MeterPassThrough, EveryValueWithinTheLimitsPassesBitForBitInEveryMode)
{
    for (const bool mono : { false, true })
    {
        for (int mode = -1; mode < ZeltoMeter::numModes; ++mode)
        {
            // Mode -1: the editor closed and its countdown long over.
            OrvantaZeltoMeterAudioProcessor processor;
            const auto set = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            auto layout = processor.getBusesLayout();
            layout.inputBuses.getReference (0) = set;
            layout.outputBuses.getReference (0) = set;
            ASSERT_TRUE (processor.setBusesLayout (layout));
            processor.setRateAndBufferSizeDetails (48000.0, 4096);
            processor.prepareToPlay (48000.0, 4096);
            std::unique_ptr<juce::AudioProcessorEditor> editor;

            if (mode >= 0)
            {
                editor.reset (processor.createEditor());
                processor.engine.buttonClicked (&processor.engine.modeButtons[mode]);
            }

            const auto in = passthrough::Patterns (mono ? 1 : 2);
            juce::AudioBuffer<float> out (in);
            juce::MidiBuffer midi;

            for (int start = 0; start < in.getNumSamples(); start += 4096)
            {
                const int count = std::min (4096, in.getNumSamples() - start);
                // Each block wraps out's own memory at an offset, so processBlock rewrites out in
                // place and the whole pattern is compared at once.
                juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), out.getNumChannels(), start,
                                                count);
                processor.processBlock (block, midi);
            }

            EXPECT_EQ (passthrough::Mismatches (in, out), "")
                << (mono ? "mono" : "stereo") << ", mode " << mode;

            if (editor != nullptr)
                processor.editorBeingDeleted (editor.get());
        }
    }
}

// The harsh band is rebuilt outside the engine from the same designs: the 632 Hz first-order
// high-pass always, and the 20 kHz first-order low-pass only from 64000 Hz, with 63999 just below.
// The engine's left peak must equal this chain's peak exactly.
TEST (Engine, HarshPathAddsTheLowPassOnlyFrom64kHz)
{
    for (const float rate : { 48000.0f, 63999.0f, 64000.0f, 96000.0f })
    {
        ZeltoMeter engine;
        engine.Init (rate);
        OrvantaButterworth<float> highPass, lowPass;
        highPass.Design (true, 1, 632.0f, rate);
        lowPass.Design (false, 1, 20000.0f, rate);
        const bool expectLowPass = rate >= 64000.0f;

        const auto noise = signals::Noise (4096);
        float expectedPeak = 0.0f;

        for (const float x : noise)
        {
            engine.MeasureSample (x, x);
            float l = x, r = x;
            highPass.Filter (l, r);
            if (expectLowPass)
                lowPass.Filter (l, r);
            expectedPeak = std::max (expectedPeak, std::abs (l));
        }

        EXPECT_EQ (engine.harshMeter.peakSinceRefresh[0].load(), expectedPeak) << rate;
    }
}

/** What the measuring chain meets after the limits: noise, NaN, the limits themselves, denormals
    and signed zeros. */
std::vector<float> LimitedAwkwardSignal (int length, std::uint32_t seed)
{
    auto x = signals::Noise (length, seed);
    const float awkward[] {
        std::numeric_limits<float>::quiet_NaN(), 20.0f, -30.0f, 1.0e-40f, -0.0f, -2.5e-39f
    };
    // Every eleventh sample, at offset 5, is the next of the six awkward values; the rest is noise
    // at full scale for 1500 samples, then at 1e-3 for the next 1500. Both 1e-40 and −2.5e-39 lie
    // below the smallest normal float, so they are denormals.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] =
            i % 11 == 5 ? awkward[(i / 11) % std::size (awkward)] : x[i] * (i % 3000 < 1500 ? 1.0f : 1.0e-3f);
    return x;
}

// Each value's bytes go into a zeroed 64-bit word that is pushed as two 32-bit halves, so a float
// adds two words, one of them zero; comparing bits rather than values tells −0 from +0 and catches
// differing NaNs.
template <typename T>
std::vector<std::uint32_t> BitsOf (std::initializer_list<T> values)
{
    std::vector<std::uint32_t> bits;
    for (const T value : values)
    {
        std::uint64_t word = 0;
        std::memcpy (&word, &value, sizeof (T));
        bits.push_back ((std::uint32_t) word);
        bits.push_back ((std::uint32_t) (word >> 32));
    }
    return bits;
}

/** The bits of everything the measuring chain writes: filter states, meter accumulators, the
    histogram and the current view's capture. */
std::vector<std::uint32_t> ChainState (ZeltoMeter& engine)
{
    std::vector<std::uint32_t> state;
    auto append = [&state] (const std::vector<std::uint32_t>& bits)
    { state.insert (state.end(), bits.begin(), bits.end()); };
    const auto& sub = engine.subLowPass;
    append (BitsOf ({ sub.delay1Left[0], sub.delay1Right[0], sub.delay2Left[0], sub.delay2Right[0],
                      sub.newestLeft[0], sub.newestRight[0] }));

    for (const auto* f : { &engine.harshHighPass, &engine.harshLowPass })
        append (BitsOf ({ f->firstOrderInput[0], f->firstOrderInput[1], f->firstOrderOutput[0],
                          f->firstOrderOutput[1] }));

    for (const auto* meter : { &engine.mainMeter, &engine.harshMeter, &engine.subMeter })
        for (int ch = 0; ch < 2; ++ch)
            append (BitsOf ({ meter->meanSquare[ch].load(), meter->peakSinceRefresh[ch].load() }));

    for (const auto& bin : engine.amplitudeHistogram.bins)
        append (BitsOf ({ bin.load() }));

    // Only the first fftSize samples of channel 0 of each spectrum's capture are taken.
    for (auto* view : { &engine.midSpectrum, &engine.sideSpectrum })
        for (const float x : std::vector<float> (view->fifo->buffer.getReadPointer (0),
                                                 view->fifo->buffer.getReadPointer (0) + view->fftSize))
            append (BitsOf ({ x }));

    const auto& tempo = engine.bpmCountView.fifo->buffer;
    for (int i = 0; i < engine.bpmCountView.fftSize; ++i)
        append (BitsOf ({ tempo.getSample (0, i) }));

    return state;
}

// The same awkward stereo signal goes to MeasureBlock on one engine and, one pair at a time with
// NaNs zeroed, to MeasureSample on the other; every state word the chain writes must then match.
TEST (Engine, TheVectorPathMeasuresAsThePerSamplePathBitForBit)
{
#if ORVANTA_LANES_TARGET != 0 && HWY_ARCH_ARM_A64
    // On this target the lanes must exist, so the comparison cannot be skipped without notice.
    ASSERT_TRUE (OrvantaSimd::LanesAvailable());
#endif
    if (! OrvantaSimd::LanesAvailable())
        GTEST_SKIP() << "this processor has no vector lanes: both are the per-sample path";

    // Flushing denormals is where a vector minimum, maximum or fused operation would differ.
    const juce::ScopedNoDenormals noDenormals;
    const int length = 9000;
    const auto left = LimitedAwkwardSignal (length, 1u);
    const auto right = LimitedAwkwardSignal (length, 2u);
    // The per-sample path is given 0 for NaN, matching the silence that NaN is measured as on the
    // block path.
    auto measurable = [] (float x) { return std::isnan (x) ? 0.0f : x; };

    // 96 kHz adds the harsh band's low-pass; the modes feed the mid, side, histogram and energy.
    for (const float rate : { 44100.0f, 96000.0f })
    {
        for (const int mode : { 0, 3, 4, 5 })
        {
            ZeltoMeter lanes, plain;
            for (auto* engine : { &lanes, &plain })
            {
                engine->analysisMode.store (mode);
                engine->Init (rate);
            }

            for (int start = 0, block = 0; start < length; ++block)
            {
                // Block sizes from 1 to 1000, summing to 1534 per round of eight, place block ends
                // at many offsets relative to the lane width.
                static constexpr int blockSizes[] { 1, 3, 4, 7, 256, 261, 1000, 2 };
                const int count = std::min (blockSizes[block % 8], length - start);
                lanes.MeasureBlock (left.data() + start, right.data() + start, count);

                for (int i = start; i < start + count; ++i)
                    plain.MeasureSample (measurable (left[(size_t) i]), measurable (right[(size_t) i]));

                start += count;
            }

            const auto a = ChainState (lanes), b = ChainState (plain);
            const auto difference = std::mismatch (a.begin(), a.end(), b.begin(), b.end());
            EXPECT_TRUE (difference.first == a.end() && difference.second == b.end())
                << "state word " << (difference.first - a.begin()) << " differs, " << rate << " Hz, mode "
                << mode;
        }
    }
}

// 30000 Hz is the top of class 0 and 30001 Hz the start of class 1, which runs up through 60000
// Hz.
TEST (Engine, RateClassesAndFallbacks)
{
    const std::pair<float, int> classes[] { { 30000.0f, 0 },  { 30001.0f, 1 }, { 44100.0f, 1 },
                                            { 48000.0f, 1 },  { 60000.0f, 1 }, { 96000.0f, 2 },
                                            { 192000.0f, 3 }, { 384000.0f, 4 } };

    for (const auto& [rate, expected] : classes)
        EXPECT_EQ (ZeltoMeter::RateClass (rate), expected) << rate;

    ZeltoMeter engine;
    engine.Init (44100.0f);
    // A rate of 80 Hz falls back to 96000.
    engine.Init (80.0f);
    EXPECT_EQ (engine.engineRate.load(), 96000);
    engine.Init (10000000000.0f);
    // 2147483520 is 2^31 − 128, the largest float below 2^31.
    EXPECT_EQ (engine.engineRate.load(), 2147483520)
        << "the whole-hertz rate saturates instead of overflowing";

    // Zero, negative and NaN rates must still leave the filter and meter state finite after one
    // measured sample.
    for (const float bad : { 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        engine.Init (bad);
        engine.MeasureSample (0.5f, 0.5f);
        EXPECT_TRUE (std::isfinite (engine.subLowPass.delay1Left[0])) << bad;
        EXPECT_TRUE (std::isfinite (engine.mainMeter.meanSquare[0].load())) << bad;
    }
}
} // namespace
