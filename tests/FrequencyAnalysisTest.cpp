/*
 * Tests the spectrum analysis of ZeltoMeter and its SpectrumView: the transform engine, the FFT
 * sizes and frequency ranges chosen by rate and mode, where a sine lands on the logarithmic
 * display, clamping, ring wrap-around, silent-frame skipping, lock-free hand-over, the PeakMemory
 * slot rule, scale labels and painting. Samples reach a view's ring through MeasureSample or
 * PushBlock, and a filled ring is handed over as a frame. A refresh then takes that frame under
 * frameLock and turns it into levels, whose held peaks live in PeakMemory. Most tests build a
 * fresh engine and call Init before feeding it, because sizes and ranges are fixed there.
 */
#include "Signals.h"
#include "TestPlayHead.h"
#include "maker/OrvantaLookAndFeel.h"
#include "meter/PeakMemory.h"
#include "meter/SpectrumView.h"
#include "meter/ZeltoMeter.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The FFTW planner hook setter: the first function runs before each planning and the second after
// it.
extern "C" void fftwf_set_planner_hooks (void (*before)(), void (*after)());

namespace
{
// Counted by the planner hook, so a rise across the construction of a juce::dsp::FFT shows that
// FFTW planned the transform.
std::atomic<int> fftwPlans { 0 };

TEST (Spectrum, TransformsRunOnFftw)
{
    // The lambdas capture nothing, so they convert to plain function pointers, which is why the
    // counter is a global.
    fftwf_set_planner_hooks ([] { ++fftwPlans; }, [] {});
    const int before = fftwPlans.load();
    // Order 12 asks for a 4096-point transform.
    juce::dsp::FFT fft (12);
    // The hooks are removed before checking, so that later transforms in this process no longer
    // count.
    fftwf_set_planner_hooks (nullptr, nullptr);
    EXPECT_GT (fftwPlans.load(), before) << "juce::dsp::FFT fell back to its slow engine";
}

// One row of the table: the sample rate and analysis mode, the expected FFT sizes of the mid and
// side views, and the mid view's displayed frequency range.
struct SizeCase
{
    float rate;
    int mode;
    int midSize, sideSize;
    float midMin, midMax;
};

TEST (Spectrum, SizesAndRangesByRateAndMode)
{
    // The top frequency is the smaller of half the rate and 20 kHz (30001 gives 15000.5). The size
    // doubles with the rate from 4096 at 44.1/48 kHz, and 30000 Hz gives 2048. Mode 1 uses a 16384
    // ring for 5–200 Hz. Mode 2 uses a short ring whose range scales with the rate: 950 × 44100 /
    // 48000 = 872.8125. Modes 3 and 5 leave the mid view as in mode 0.
    const SizeCase cases[] {
        { 30000.0f, 0, 2048, 2048, 20.0f, 15000.0f },     { 30001.0f, 0, 4096, 4096, 20.0f, 15000.5f },
        { 44100.0f, 0, 4096, 4096, 20.0f, 20000.0f },     { 48000.0f, 0, 4096, 4096, 20.0f, 20000.0f },
        { 96000.0f, 0, 8192, 8192, 20.0f, 20000.0f },     { 192000.0f, 0, 16384, 16384, 20.0f, 20000.0f },
        { 48000.0f, 1, 16384, 4096, 5.0f, 200.0f },       { 48000.0f, 2, 2048, 4096, 950.0f, 24000.0f },
        { 44100.0f, 2, 2048, 4096, 872.8125f, 22050.0f }, { 96000.0f, 2, 4096, 8192, 1900.0f, 48000.0f },
        { 48000.0f, 3, 4096, 4096, 20.0f, 20000.0f },     { 48000.0f, 5, 4096, 4096, 20.0f, 20000.0f },
    };

    for (const auto& c : cases)
    {
        ZeltoMeter engine;
        engine.analysisMode = c.mode;
        engine.Init (c.rate);

        EXPECT_EQ (engine.midSpectrum.fftSize, c.midSize) << c.rate << " mode " << c.mode;
        // The ring holds exactly fftSize samples, and the transform buffer holds twice as many.
        EXPECT_EQ (engine.midSpectrum.fifo->buffer.getNumSamples(), c.midSize);
        EXPECT_EQ (engine.midSpectrum.fftBuffer->buffer.getNumSamples(), 2 * c.midSize);
        EXPECT_EQ (engine.midSpectrum.fifo->name, "Fifo");
        EXPECT_EQ (engine.midSpectrum.fftBuffer->name, "FFT");
        EXPECT_EQ (engine.sideSpectrum.fftSize, c.sideSize);
        EXPECT_FLOAT_EQ (engine.midSpectrum.minFrequency, c.midMin) << c.rate << " mode " << c.mode;
        EXPECT_FLOAT_EQ (engine.midSpectrum.maxFrequency, c.midMax) << c.rate << " mode " << c.mode;
        EXPECT_EQ (engine.midSpectrum.holdFrames, 200);
        EXPECT_TRUE (engine.midSpectrum.ready && engine.sideSpectrum.ready);
    }
}

TEST (Spectrum, ViewsKeepTheirRateBelow100Hz)
{
    ZeltoMeter engine;
    engine.Init (44100.0f);
    engine.Init (80.0f);
    EXPECT_EQ (engine.midSpectrum.sampleRate, 44100.0f);

    ZeltoMeter fresh;
    fresh.Init (80.0f);
    EXPECT_EQ (fresh.midSpectrum.sampleRate, 48000.0f);
    EXPECT_EQ (fresh.engineRate.load(), 96000);
}

/** Feeds a view straight from the engine and hands over frames as the refresh does. */
void Analyse (ZeltoMeter& engine, const std::vector<float>& left, const std::vector<float>& right, int frames)
{
    // i runs across frames, so the input is consumed in blocks of 800 samples, and the frames
    // after the input ends receive none.
    size_t i = 0;

    for (int frame = 0; frame < frames; ++frame)
    {
        for (int n = 0; n < 800 && i < left.size(); ++n, ++i)
            engine.MeasureSample (left[i], right[i]);

        // refreshParity is set to 1 before every call, so that each Refresh sees the same value.
        engine.refreshParity = 1;
        engine.Refresh();
    }
}

int Loudest (const SpectrumView& view)
{
    // Starts at point 1, so point 0 is never chosen; on a tie the lower point wins.
    int best = 1;
    for (int i = 1; i < SpectrumView::numPoints; ++i)
        if (view.levels[i] > view.levels[best])
            best = i;
    return best;
}

int NearestPoint (const SpectrumView& view, double frequency)
{
    // Fraction of the logarithmic span from minFrequency to maxFrequency; for example, 996 Hz on
    // 20–20000 Hz lies log(49.8) / log(1000) ≈ 0.566 of the way along.
    const double position =
        std::log (frequency / view.minFrequency) / std::log (view.maxFrequency / view.minFrequency);
    return (int) std::lround (position * (SpectrumView::numPoints - 1));
}

TEST (Spectrum, ABinCentredSinePeaksAtItsDisplayPoint)
{
    struct Case
    {
        int mode;
        int bin;
    };

    // At 48 kHz these bins are 85 × 48000 / 4096 ≈ 996 Hz, 34 × 48000 / 16384 ≈ 99.6 Hz and 300 ×
    // 48000 / 2048 ≈ 7031 Hz, each inside its mode's range.
    for (const auto c : { Case { 0, 85 }, Case { 1, 34 }, Case { 2, 300 } })
    {
        ZeltoMeter engine;
        engine.analysisMode = c.mode;
        engine.Init (48000.0f);
        auto& view = engine.midSpectrum;
        const double frequency = c.bin * 48000.0 / view.fftSize;

        // Quiet enough that the level stays below the display's limit of 1.
        const auto sine = signals::BinCentredSine (c.bin, view.fftSize, view.fftSize * 3, 0.01f);
        // Three rings' worth of the sine, fed in 800-sample frames so that several frames are
        // handed over.
        Analyse (engine, sine, sine, (int) sine.size() / 800);

        // Where points lie more than a bin apart (the high mode) each sums the bins below it, so
        // the sine shows one or two points higher.
        EXPECT_NEAR (Loudest (view), NearestPoint (view, frequency), c.mode == 2 ? 2 : 1)
            << "mode " << c.mode << ", " << frequency << " Hz";
        // The peak must be clearly visible yet below the clamp of 1.
        EXPECT_GT (view.levels[Loudest (view)], 0.1f);
        EXPECT_LT (view.levels[Loudest (view)], 1.0f);
    }
}

TEST (Spectrum, IdenticalChannelsReachTheSideViewAsZeros)
{
    ZeltoMeter engine;
    // Mode 3 feeds the side view; the side of two equal channels must come out as exact zeros
    // across the whole ring.
    engine.analysisMode = 3;
    engine.Init (48000.0f);
    const auto noise = signals::Noise (10000);
    Analyse (engine, noise, noise, 12);

    const auto* ring = engine.sideSpectrum.fifo->buffer.getReadPointer (0);
    for (int i = 0; i < engine.sideSpectrum.fftSize; ++i)
        ASSERT_EQ (ring[i], 0.0f) << i;
    EXPECT_EQ (engine.midSpectrum.fifoIndex, 0) << "the mid view is not fed in stereo mode";
}

TEST (Spectrum, LevelsAndPeaksNeverExceedOne)
{
    // Noise scaled by 20 far exceeds full scale. Levels and held peaks must still stay at or below
    // 1 in every mode, and point 700 reaches exactly 1.
    for (const int mode : { 0, 1, 2 })
    {
        ZeltoMeter engine;
        engine.analysisMode = mode;
        engine.Init (48000.0f);
        auto loud = signals::Noise (48000);
        for (auto& x : loud)
            x *= 20.0f;
        Analyse (engine, loud, loud, 60);

        for (int i = 0; i < SpectrumView::numPoints; ++i)
        {
            ASSERT_LE (engine.midSpectrum.levels[i], 1.0f);
            ASSERT_LE (engine.midSpectrum.peakMemory[i].peak, 1.0f);
        }
        EXPECT_EQ (engine.midSpectrum.levels[700], 1.0f) << "loud noise saturates the display";
    }
}

TEST (Spectrum, AnOldRingIndexWrapsAfterSwitchingToAShorterRing)
{
    ZeltoMeter engine;
    engine.Init (48000.0f);
    // Mode 1 uses a 16384 ring, so 12000 samples leave the write index beyond the 4096 ring of
    // mode 0.
    engine.buttonClicked (&engine.modeButtons[1]);
    const auto sine = signals::Sine (100.0, 48000.0, 12000, 0.5f);
    for (const float x : sine)
        engine.MeasureSample (x, x);
    ASSERT_GT (engine.midSpectrum.fifoIndex, 4096);

    // frameReady is cleared so that the next sample can hand over a frame; the test expects it to
    // be set again once the index has restarted.
    engine.midSpectrum.frameReady = false;
    engine.buttonClicked (&engine.modeButtons[0]);
    ASSERT_EQ (engine.midSpectrum.fftSize, 4096);
    engine.MeasureSample (0.25f, 0.25f);

    EXPECT_EQ (engine.midSpectrum.fifoIndex, 1) << "the capture restarts at slot 0 and stores at slot 1";
    EXPECT_EQ (engine.midSpectrum.fifo->buffer.getSample (0, 1), 0.25f);
    EXPECT_TRUE (engine.midSpectrum.frameReady.load());
}

/** A view of a 256-sample ring that remembers every sample it was given, so that a frame can be
    checked against a fresh view shown the ring as it stood at the hand-over. */
struct RecordedView
{
    // Order 8 gives a 256-sample ring.
    static constexpr int order = 8, size = 1 << order;

    RecordedView() { view.Configure (48000.0f, order, 20.0f, 20000.0f, 10); }

    void Push (std::vector<float> samples)
    {
        // While no frame is pending, the first sample of this block triggers the hand-over, so
        // handOverAt records how many samples came before it.
        if (! view.frameReady.load())
            handOverAt = given.size();
        given.insert (given.end(), samples.begin(), samples.end());
        view.PushBlock (samples.data(), (int) samples.size());
    }

    void Refresh()
    {
        // Takes the frame under frameLock, as a refresh does, and only then draws it.
        const juce::ScopedLock lock (view.frameLock);
        view.TakeFrame();
        view.drawNextFrameOfSpectrum();
    }

    /** The levels of a fresh view whose frame is the ring at the last hand-over. */
    std::vector<float> Expected() const
    {
        SpectrumView fresh;
        fresh.Configure (48000.0f, order, 20.0f, 20000.0f, 10);
        // frameReady is kept true while filling so that no hand-over happens mid-fill. Clearing it
        // lets one further zero hand over a ring holding exactly the 256 samples that preceded
        // handOverAt, which must be at least size.
        fresh.frameReady = true;
        fresh.PushBlock (given.data() + handOverAt - size, size);
        fresh.frameReady = false;
        const float one = 0.0f;
        fresh.PushBlock (&one, 1);
        const juce::ScopedLock lock (fresh.frameLock);
        fresh.TakeFrame();
        fresh.drawNextFrameOfSpectrum();
        return { fresh.levels, fresh.levels + SpectrumView::numPoints };
    }

    std::vector<float> Levels() const { return { view.levels, view.levels + SpectrumView::numPoints }; }

    SpectrumView view;
    std::vector<float> given;
    size_t handOverAt = 0;
};

std::vector<float> ZerosWithClick (int count, int clickAt)
{
    std::vector<float> samples ((size_t) count, 0.0f);
    // A clickAt of −1 leaves the block all zeros.
    if (clickAt >= 0)
        samples[(size_t) clickAt] = 0.5f;
    return samples;
}

// In a settled silence a frame is not copied when the samples written since the last (silent)
// one are all zero; whatever the audio thread writes meanwhile, the frame must be the ring as it
// stood at the hand-over.
TEST (Spectrum, SilentFramesAreSkippedOnlyWhenTheRingIsSilent)
{
    struct Case
    {
        const char* what;
        /** Samples pushed after the silent frame was taken: a block (its click at clickAt, or
            none), a refresh, one zero (the hand-over of the frame checked), then another block
            that the audio thread writes before the frame is taken. */
        int block, clickAt, after, afterClickAt;
        bool silent;
    };

    // Traced examples: in "wrapping round", the click sits 190 samples before the hand-over, still
    // inside the 256 ring, so the frame must show it even though 250 later zeros have overwritten
    // it. In "written after the hand-over", the click arrives only after the hand-over, so the
    // frame stays silent.
    const Case cases[] {
        { "nothing new", 100, -1, 0, -1, true },
        { "a click among the new samples", 100, 40, 0, -1, false },
        { "a click written after the hand-over", 100, -1, 50, 10, true },
        { "a click overwritten after the hand-over, wrapping round", 200, 10, 250, -1, false },
        { "a click written after the hand-over over the new samples", 200, 10, 250, 65, false },
        { "more new samples than the ring holds", 300, 100, 0, -1, false },
    };

    for (const auto& c : cases)
    {
        RecordedView recorded;
        // Eight silent frames of 50 zeros settle the silence and give 400 recorded samples, more
        // than the ring, so Expected never reads before the start of given.
        for (int i = 0; i < 8; ++i)
        {
            recorded.Push (ZerosWithClick (50, -1));
            recorded.Refresh();
        }

        recorded.Push (ZerosWithClick (c.block, c.clickAt));
        recorded.Refresh();
        recorded.Push (ZerosWithClick (1, -1));
        if (c.after > 0)
            recorded.Push (ZerosWithClick (c.after, c.afterClickAt));
        // The frame taken here is the one handed over by the single zero pushed above, whatever
        // was pushed after it.
        recorded.Refresh();

        const auto levels = recorded.Levels();
        EXPECT_EQ (levels, recorded.Expected()) << c.what;
        EXPECT_EQ (std::all_of (levels.begin(), levels.end(), [] (float x) { return x == 0.0f; }), c.silent)
            << c.what;
    }
}

// One thread holds frameLock as a busy transform would, while this thread plays the audio thread.
TEST (Spectrum, TheAudioThreadNeverWaitsForABusyView)
{
    ZeltoMeter engine;
    engine.Init (48000.0f);
    std::atomic<bool> locked { false }, release { false };

    std::thread transform (
        [&]
        {
            const juce::ScopedLock lock (engine.midSpectrum.frameLock);
            locked = true;
            // Keeps the lock until the main thread has checked the audio path.
            while (! release)
                std::this_thread::yield();
        });

    // Waits until the lock is really held, so the samples below meet a busy view.
    while (! locked)
        std::this_thread::yield();

    for (int i = 0; i < 100; ++i)
        engine.MeasureSample (0.5f, 0.5f);

    EXPECT_TRUE (engine.midSpectrum.frameReady.load()) << "a frame is handed over without the lock";
    EXPECT_EQ (engine.midSpectrum.fifoIndex, 100) << "the ring keeps filling";
    // InitFromAudioThread reports busy rather than blocking while the lock is held, and reports
    // done once it is free.
    EXPECT_EQ (engine.InitFromAudioThread (48000.0f), ZeltoMeter::AudioThreadInit::busy)
        << "a reconfiguration waits for a later sample";

    release = true;
    transform.join();
    EXPECT_EQ (engine.InitFromAudioThread (48000.0f), ZeltoMeter::AudioThreadInit::done);
}

struct PeakCase
{
    const char* what;
    std::vector<float> values;
    std::vector<int> countdowns;
    float level;
    std::vector<float> expectedValues;
    float expectedPeak;
};

TEST (PeakMemoryRule, TableOfCases)
{
    // Together the rows show the rule. A level no larger than every slot is not stored. A larger
    // one replaces the smallest slot, and the first of two equal smallest ones goes (index 1, not
    // 3). A level of 0 is never stored. The peak is the largest value the update saw.
    const PeakCase cases[] {
        { "a slot at countdown 1 still counts, then holds 0",
          { 0.9f, 0.2f, 0.3f, 0.4f },
          { 1, 5, 5, 5 },
          0.1f,
          { 0.1f, 0.2f, 0.3f, 0.4f },
          0.9f },
        { "not stored when every slot is larger",
          { 0.5f, 0.6f, 0.7f, 0.8f },
          { 5, 5, 5, 5 },
          0.4f,
          { 0.5f, 0.6f, 0.7f, 0.8f },
          0.8f },
        { "the smallest slot is displaced",
          { 0.5f, 0.3f, 0.7f, 0.3f },
          { 5, 5, 5, 5 },
          0.6f,
          { 0.5f, 0.6f, 0.7f, 0.3f },
          0.7f },
        { "a level of exactly 0 is never stored",
          { 0.0f, 0.0f, 0.0f, 0.0f },
          { 10, 10, 10, 10 },
          0.0f,
          { 0.0f, 0.0f, 0.0f, 0.0f },
          0.0f },
        { "a new maximum bounds the peak",
          { 0.5f, 0.6f, 0.7f, 0.8f },
          { 5, 5, 5, 5 },
          0.95f,
          { 0.95f, 0.6f, 0.7f, 0.8f },
          0.95f },
    };

    for (const auto& c : cases)
    {
        PeakMemory<4> memory;
        for (int j = 0; j < 4; ++j)
        {
            // The slots are set directly to stage each case without going through Update.
            memory.slotValues[j] = c.values[(size_t) j];
            memory.slotCountdowns[j] = c.countdowns[(size_t) j];
        }

        memory.Update (c.level, 7);
        EXPECT_EQ (std::vector<float> (memory.slotValues, memory.slotValues + 4), c.expectedValues) << c.what;
        EXPECT_EQ (memory.peak, c.expectedPeak) << c.what;
    }
}

TEST (PeakMemoryRule, SlotsFillInOrderAfterAReset)
{
    PeakMemory<20> memory;
    memory.Reset();

    // After Reset, five rising levels fill slots 0 to 4 in order. Every later Update counts each
    // earlier slot down once, so slot j ends at 200 − (4 − j), and the peak is the latest level,
    // 0.14.
    for (int frame = 0; frame < 5; ++frame)
        memory.Update (0.1f + 0.01f * (float) frame, 200);

    for (int j = 0; j < 5; ++j)
    {
        EXPECT_FLOAT_EQ (memory.slotValues[j], 0.1f + 0.01f * (float) j);
        EXPECT_EQ (memory.slotCountdowns[j], 200 - (4 - j));
    }
    EXPECT_EQ (memory.slotValues[5], 0.0f);
    EXPECT_FLOAT_EQ (memory.peak, 0.14f);
}

std::vector<juce::String> Labels (int width, float lowest, float highest,
                                  std::vector<float>* positions = nullptr)
{
    // Collects the label texts, and their x positions when asked, checking that labels alternate
    // rows starting with the lower one.
    std::vector<juce::String> texts;
    bool expectUpper = false;
    SpectrumView::ForEachScaleLabel (width, lowest, highest,
                                     [&] (float xr, float, const juce::String& text, bool upper)
                                     {
                                         texts.push_back (text);
                                         EXPECT_EQ (upper, expectUpper) << "rows alternate";
                                         expectUpper = ! expectUpper;
                                         if (positions != nullptr)
                                             positions->push_back (xr);
                                     });
    return texts;
}

TEST (Spectrum, FrequencyScaleLabels)
{
    std::vector<float> positions;
    const std::vector<juce::String> full { "23.0 Hz", "30 Hz",  "40 Hz",  "50 Hz",  "65 Hz",  "85 Hz",
                                           "115 Hz",  "145 Hz", "190 Hz", "250 Hz", "325 Hz", "425 Hz",
                                           "550 Hz",  "725 Hz", "950 Hz", "1.2k",   "1.6k",   "2.1k",
                                           "2.7k",    "3.6k",   "4.6k",   "6.1k",   "7.9k",   "10.4k",
                                           "13.5k",   "17.5k" };
    EXPECT_EQ (Labels (588, 20.0f, 20000.0f, &positions), full);
    // The first tick lands at 17.5 pixels once its position is offset by 5, rounded and centred on
    // a half pixel.
    EXPECT_EQ (std::round (positions[0] + 5.0f) + 0.5f, 17.5f) << "the first tick";

    positions.clear();
    const auto low = Labels (588, 5.0f, 200.0f, &positions);
    ASSERT_GE (low.size(), 4u);
    // At 5–200 Hz the labels keep one decimal at first, start at x = 0, and switch to whole
    // numbers first at 35 Hz.
    EXPECT_EQ (low[0], "5.0 Hz");
    EXPECT_EQ (positions[0], 0.0f);
    EXPECT_EQ (low[1], "6.0 Hz");
    EXPECT_EQ (low[2], "7.0 Hz");
    const auto firstWhole =
        std::find_if (low.begin(), low.end(), [] (const juce::String& t) { return ! t.contains ("."); });
    ASSERT_NE (firstWhole, low.end());
    EXPECT_EQ (*firstWhole, "35 Hz");

    const auto high = Labels (588, 950.0f, 24000.0f);
    ASSERT_GE (high.size(), 3u);
    EXPECT_EQ (high.front(), "1000 Hz");
    EXPECT_EQ (high[high.size() - 2], "20k");
    EXPECT_EQ (high.back(), "23k");

    // The scale appears only from 18 pixels wide upward.
    EXPECT_TRUE (Labels (17, 20.0f, 20000.0f).empty()) << "no scale below 17.25 pixels";
    EXPECT_FALSE (Labels (18, 20.0f, 20000.0f).empty());
}

TEST (Spectrum, PaintsAreasLinesAndScale)
{
    // As in the editor: text painted before any of ours exists would fix the typefaces JUCE
    // caches for every later paint in this process.
    OrvantaLookAndFeel lookAndFeel;
    ZeltoMeter engine;
    engine.Init (48000.0f);
    auto& view = engine.midSpectrum;
    view.setBounds (5, 5, 588, 415);

    // A view that was never configured paints nothing, so the image stays transparent.
    juce::Image blank (juce::Image::ARGB, 600, 430, true);
    {
        juce::Graphics g (blank);
        SpectrumView unconfigured;
        unconfigured.setBounds (5, 5, 588, 415);
        unconfigured.Paint (g);
    }
    EXPECT_EQ (blank.getPixelAt (100, 100).getAlpha(), 0) << "nothing before the first configuration";

    // Levels fill points 0–399 and held peaks extend to point 599, so the right part shows peaks
    // alone and the far right shows neither.
    for (int i = 0; i < SpectrumView::numPoints; ++i)
    {
        view.levels[i] = i < 400 ? 1.0f : 0.0f;
        view.peakMemory[i].peak = i < 600 ? 1.0f : 0.0f;
    }

    juce::Image image (juce::Image::ARGB, 600, 430, true);
    juce::Graphics g (image);
    view.Paint (g);

    // The inner area starts one pixel inside the view at y = 5 and is 413 pixels high (415 − 2).
    // The 0.75 grid line sits a quarter of the way down and the 0.5 line half way.
    const int quarterRow = (int) (0.25f * 413.0f) + 6;
    const int halfRow = (int) (0.5f * 413.0f) + 6;
    EXPECT_EQ (image.getPixelAt (100, 6).getARGB(), 0xff609000u) << "a level of 1 reaches the inner top";
    EXPECT_EQ (image.getPixelAt (400, 6).getARGB(), 0xff003020u) << "held peaks behind the levels";
    EXPECT_EQ (image.getPixelAt (520, 60).getARGB(), 0xff000000u);
    EXPECT_EQ (image.getPixelAt (100, quarterRow).getARGB(), 0xff609000u) << "levels cover the lines";
    EXPECT_NE (image.getPixelAt (520, quarterRow).getARGB(), 0xff000000u) << "the 0.75 line";
    EXPECT_NE (image.getPixelAt (520, halfRow).getARGB(), 0xff000000u) << "the 0.5 line";
    EXPECT_EQ (image.getPixelAt (520, halfRow + 3).getARGB(), 0xff000000u);

    int labelInk = 0;
    // Counts bright pixels in the bottom-right strip, where the scale labels are drawn.
    for (int y = 400; y < 419; ++y)
        for (int x = 450; x < 590; ++x)
            labelInk += image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
    EXPECT_GT (labelInk, 30) << "scale labels along the bottom";
}

TEST (Spectrum, EditorShowsTheViewOfTheCurrentMode)
{
    OrvantaZeltoMeterAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& engine = processor.engine;

    // Only the side view gets full levels, so the test pixel turns green only when the editor
    // shows that view.
    for (int i = 0; i < SpectrumView::numPoints; ++i)
        engine.sideSpectrum.levels[i] = 1.0f;

    auto pixel = [&]
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f)
            .getPixelAt (300, 100)
            .getARGB();
    };

    EXPECT_EQ (pixel(), 0xff000000u) << "mode 0 shows the (empty) mid view";
    engine.buttonClicked (&engine.modeButtons[3]);
    EXPECT_EQ (pixel(), 0xff609000u) << "mode 3 shows the side view";
    engine.buttonClicked (&engine.modeButtons[4]);
    EXPECT_NE (pixel(), 0xff609000u);

    processor.editorBeingDeleted (editor.get());
}
} // namespace
