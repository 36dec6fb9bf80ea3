#include "Signals.h"
#include "plugin/ChangedRegions.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Bounds = juce::Rectangle<int>;

class Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        editor.reset (dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::Image Snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    OrvantaZeltoMeterAudioProcessor processor;
    std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> editor;
};

TEST_F (Editor, OpensAt700By450WithinItsLimits)
{
    EXPECT_EQ (editor->getWidth(), 700);
    EXPECT_EQ (editor->getHeight(), 450);
    EXPECT_TRUE (editor->isResizable());
    ASSERT_NE (editor->getConstrainer(), nullptr);
    EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), 300);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), 200);
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 8192);
    EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 8192);
    EXPECT_EQ (&editor->getLookAndFeel() == &juce::LookAndFeel::getDefaultLookAndFeel(), false);
}

TEST_F (Editor, LayoutAtThreeSizes)
{
    struct Case
    {
        int width, height;
        Bounds main, harsh, sub, firstButton;
        float meterWidth;
    };

    const Case cases[] {
        { 700,
          450,
          { 598, 5, 46, 415 },
          { 649, 15, 46, 187 },
          { 649, 222, 46, 197 },
          { 5, 425, 80, 20 },
          46.0f },
        { 300,
          200,
          { 230, 5, 30, 165 },
          { 265, 15, 30, 62 },
          { 265, 97, 30, 72 },
          { 5, 175, 80, 20 },
          30.0f },
        { 1000,
          600,
          { 880, 5, 55, 565 },
          { 940, 15, 55, 262 },
          { 940, 297, 55, 272 },
          { 5, 575, 80, 20 },
          55.0f },
        { 8192, 8192, {}, {}, {}, { 5, 8167, 80, 20 }, 157.0f },
    };

    auto& engine = processor.engine;

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        EXPECT_EQ (engine.getBounds(), Bounds (0, 0, c.width, c.height));
        EXPECT_EQ (engine.meterWidth, c.meterWidth) << c.width;

        if (! c.main.isEmpty())
        {
            EXPECT_EQ (engine.mainMeter.getBounds(), c.main) << c.width;
            EXPECT_EQ (engine.harshMeter.getBounds(), c.harsh) << c.width;
            EXPECT_EQ (engine.subMeter.getBounds(), c.sub) << c.width;
        }

        for (int i = 0; i < ZeltoMeter::numModes; ++i)
            EXPECT_EQ (engine.modeButtons[i].getBounds(), c.firstButton.translated (80 * i, 0)) << c.width;
    }
}

TEST_F (Editor, RefreshRunsAtMostEvery13Milliseconds)
{
    auto& engine = processor.engine;
    const std::int64_t t0 = 5000000000;

    editor->Refresh (t0);
    EXPECT_EQ (engine.refreshParity, 1);
    editor->Refresh (t0 + 8300000);
    EXPECT_EQ (engine.refreshParity, 1) << "8.3 ms later nothing happens";
    editor->Refresh (t0 + 12999999);
    EXPECT_EQ (engine.refreshParity, 1);
    editor->Refresh (t0 + 13000000);
    EXPECT_EQ (engine.refreshParity, 0);
}

TEST_F (Editor, RefreshTurnsAccumulatorsIntoDisplayValues)
{
    processor.engine.mainMeter.Accumulate (0.5f, 0.25f);
    editor->Refresh (1000000000);
    EXPECT_FLOAT_EQ (processor.engine.mainMeter.peakDisplay[0], std::pow (0.5f, 0.3f));
    EXPECT_FLOAT_EQ (processor.engine.mainMeter.peakDisplay[1], std::pow (0.25f, 0.3f));
    EXPECT_EQ (processor.engine.mainMeter.peakSinceRefresh[0].load(), 0.0f);
}

namespace
{
bool Covers (const juce::RectangleList<int>& regions, const juce::Component& component)
{
    return regions.containsRectangle (component.getBounds());
}

bool SamePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y),
                         (size_t) (a.getWidth() * pa.pixelStride))
            != 0)
            return false;

    return true;
}
} // namespace

TEST_F (Editor, RepaintsOnlyWhatChangedAndEveryFrameIsAWholePaint)
{
    auto& engine = processor.engine;
    ChangedRegions regions;

    const auto all = regions.Update (engine);
    for (const juce::Component* c :
         { (juce::Component*) &engine.mainMeter, (juce::Component*) &engine.harshMeter,
           (juce::Component*) &engine.subMeter, (juce::Component*) &engine.amplitudeHistogram })
        EXPECT_TRUE (Covers (all, *c)) << "at first, everything";
    EXPECT_TRUE (regions.Update (engine).isEmpty()) << "nothing changed, nothing to repaint";

    // A new peak on one meter (fed directly: through the processor a signal reaches them all)
    // repaints that meter alone.
    engine.harshMeter.Accumulate (0.5f, 0.5f);
    engine.harshMeter.Refresh();
    const auto harsh = regions.Update (engine);
    ASSERT_EQ (harsh.getNumRectangles(), 1);
    EXPECT_EQ (harsh.getRectangle (0), engine.harshMeter.getBounds());

    regions.Forget();
    EXPECT_TRUE (Covers (regions.Update (engine), engine.subMeter)) << "after a resize, everything";

    // Painting only what changed, frame after frame, in every mode and at sizes from the
    // smallest up, gives the pixels of a whole paint. The mode buttons repaint themselves when
    // clicked, as components do.
    const auto sine = signals::Sine (997.0, 48000.0, 24000, 0.4f);
    juce::MidiBuffer midi;
    std::int64_t now = 2000000000;
    int partialFrames = 0;

    for (const auto& [width, height] :
         { std::pair { 700, 450 }, { 300, 200 }, { 1920, 1080 }, { 1013, 611 } })
    {
        editor->setSize (width, height);
        juce::Image shown (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (shown);
            editor->paintEntireComponent (g, false);
        }
        regions.Forget();
        regions.Update (engine);

        for (int mode : { 1, 2, 3, 4, 5, 0 })
        {
            engine.buttonClicked (&engine.modeButtons[mode]);
            juce::RectangleList<int> buttons;
            for (auto& button : engine.modeButtons)
                buttons.add (editor->getLocalArea (&button, button.getLocalBounds()));

            for (size_t start = 0; start + 800 <= sine.size(); start += 800)
            {
                juce::AudioBuffer<float> buffer (2, 800);
                buffer.copyFrom (0, 0, sine.data() + start, 800);
                buffer.copyFrom (1, 0, sine.data() + start, 800, start > sine.size() / 2 ? 0.0f : 1.0f);
                processor.processBlock (buffer, midi);
                editor->Refresh (now += 16666667);

                auto changed = regions.Update (engine);
                partialFrames += Covers (changed, engine.mainMeter) && Covers (changed, engine.subMeter)
                                         && Covers (changed, engine.amplitudeHistogram)
                                     ? 0
                                     : 1;
                if (start == 0)
                    changed.add (buttons);
                {
                    juce::Graphics g (shown);
                    g.reduceClipRegion (changed);
                    editor->paintEntireComponent (g, false);
                }

                if (start % (800 * 10) == 0 || start + 1600 > sine.size())
                {
                    juce::Image whole (juce::Image::ARGB, width, height, true);
                    juce::Graphics g (whole);
                    editor->paintEntireComponent (g, false);
                    ASSERT_TRUE (SamePixels (shown, whole))
                        << width << "x" << height << ", mode " << mode << ", frame at sample " << start;
                }
            }
        }
    }

    EXPECT_GT (partialFrames, 0) << "some frames left a region alone";

    // A fading level repaints its meter only while the bar's edge still moves on the pixel grid
    // (a 256th of a device pixel); at a scale that is not a power of two, while it moves at all.
    struct Case
    {
        float scale, from, to;
        bool repaints;
    };
    const float inner = (float) (engine.mainMeter.getHeight() - 2);
    const Case cases[] {
        { 1.0f, 1.0e-6f, 1.5e-6f, false }, { 2.0f, 1.0e-6f, 1.5e-6f, false },
        { 1.5f, 1.0e-6f, 1.5e-6f, true },  { 1.0f, 0.5f, 0.5f + 2.0f / (256.0f * inner), true },
        { 1.0f, 0.5f, 0.5f, false },       { 2.0f, 0.5f, 0.5f + 1.0f / (256.0f * inner), true }
    };

    for (const auto& c : cases)
    {
        engine.mainMeter.rmsDisplay[0] = c.from;
        regions.Update (engine, c.scale);
        engine.mainMeter.rmsDisplay[0] = c.to;
        const auto changed = regions.Update (engine, c.scale);
        EXPECT_EQ (! changed.isEmpty(), c.repaints)
            << "scale " << c.scale << ", " << c.from << " to " << c.to;
        EXPECT_TRUE (changed.isEmpty() || changed.getBounds() == engine.mainMeter.getBounds());
    }
}

// With the host stopped the histogram fades by a hundredth at every refresh, for minutes; its
// view is repainted while its curves still move and no longer once they stand still, and the
// window then shows what a whole paint gives.
TEST_F (Editor, AStoppedHistogramRepaintsOnlyWhileItsCurvesMove)
{
    auto& engine = processor.engine;
    editor->setSize (300, 200);
    engine.buttonClicked (&engine.modeButtons[4]);
    const auto noise = signals::Noise (48000);
    juce::MidiBuffer midi;
    std::int64_t now = 2000000000;

    for (size_t start = 0; start + 800 <= noise.size(); start += 800)
    {
        juce::AudioBuffer<float> buffer (2, 800);
        buffer.copyFrom (0, 0, noise.data() + start, 800);
        buffer.copyFrom (1, 0, noise.data() + start, 800);
        processor.processBlock (buffer, midi);
        editor->Refresh (now += 16666667);
    }

    juce::Image shown (juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g (shown);
        editor->paintEntireComponent (g, false);
    }
    ChangedRegions regions;
    regions.Update (engine);

    const auto sameAsWholePaint = [&]
    {
        juce::Image whole (juce::Image::ARGB, 300, 200, true);
        juce::Graphics g (whole);
        editor->paintEntireComponent (g, false);
        return SamePixels (shown, whole);
    };

    int lastRepaint = 0;
    for (int frame = 1; frame <= 60 * 180; ++frame)
    {
        editor->Refresh (now += 16666667);
        const auto changed = regions.Update (engine);
        if (Covers (changed, engine.amplitudeHistogram))
            lastRepaint = frame;
        if (! changed.isEmpty())
        {
            juce::Graphics g (shown);
            g.reduceClipRegion (changed);
            editor->paintEntireComponent (g, false);
        }

        if (frame % 900 == 0)
        {
            ASSERT_TRUE (sameAsWholePaint()) << "after " << frame << " refreshes";
        }
    }

    EXPECT_GT (lastRepaint, 60 * 20) << "the fade is drawn";
    EXPECT_LT (lastRepaint, 60 * 90) << "and no longer than its curves move";
    EXPECT_TRUE (sameAsWholePaint());
}

TEST_F (Editor, PaintsBackgroundLabelsAndMeters)
{
    auto& engine = processor.engine;
    for (int i = 0; i < 100; ++i)
        engine.mainMeter.Accumulate (0.5f, 0.5f);
    editor->Refresh (1000000000);

    const auto image = Snapshot();
    EXPECT_EQ (image.getPixelAt (550, 440).getARGB(), 0xff606060u) << "background right of the buttons";
    EXPECT_EQ (image.getPixelAt (600, 8).getARGB(), 0xff000000u) << "top of the main meter";

    // A peak of 0.5 reaches 0.5^0.3 of the scale; the RMS level is still low, so the band
    // between them is the lighter one and the solid bar stands below it.
    const int peakRow = (int) (419.0f - std::pow (0.5f, 0.3f) * 413.0f * ZeltoMeter::mainParameters.topScale);
    EXPECT_EQ (image.getPixelAt (600, peakRow + 3).getARGB(), 0xff587000u);
    EXPECT_EQ (image.getPixelAt (600, 417).getARGB(), 0xff709800u);

    auto whitePixels = [&image] (Bounds box)
    {
        int count = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
        return count;
    };

    EXPECT_GT (whitePixels ({ 649, 3, 46, 10 }), 15) << "\"Harsh\"";
    EXPECT_GT (whitePixels ({ 649, 210, 46, 10 }), 10) << "\"Sub\"";
    EXPECT_EQ (whitePixels ({ 600, 440, 40, 10 }), 0);
}

TEST_F (Editor, OpenedBeforePrepareItDrawsEverythingAndThePrepareTakesOver)
{
    // A host that opens the editor first sees the meters (opaque black with their scales) and the
    // view at the rate it announced; the first prepare then configures the engine at its own
    // rate, and the editor measures and draws exactly as one opened after it.
    OrvantaZeltoMeterAudioProcessor early, late;
    early.setRateAndBufferSizeDetails (44100.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> earlyEditor (early.createEditor());
    EXPECT_EQ (early.engine.engineRate.load(), 44100);

    // The grey background shows nowhere where the main meter lies, and the view is black. The
    // background would show as an area; a lone pixel of its grey is a label's edge, which a font
    // engine may shade so (GDI's does).
    const auto before = earlyEditor->createComponentSnapshot (earlyEditor->getLocalBounds(), true, 1.0f);
    auto isGrey = [&before] (int x, int y) { return before.getPixelAt (x, y).getARGB() == 0xff606060u; };
    int grey = 0;
    for (int y = 5; y < 420; ++y)
        for (int x = 598; x < 644; ++x)
            grey += isGrey (x, y) && isGrey (x + 1, y) && isGrey (x, y + 1) && isGrey (x + 1, y + 1) ? 1 : 0;
    EXPECT_EQ (grey, 0);
    EXPECT_EQ (before.getPixelAt (300, 200).getARGB(), 0xff000000u);

    for (auto* each : { &early, &late })
    {
        each->setRateAndBufferSizeDetails (48000.0, 512);
        each->prepareToPlay (48000.0, 512);
    }

    std::unique_ptr<juce::AudioProcessorEditor> lateEditor (late.createEditor());
    EXPECT_EQ (early.engine.engineRate.load(), 48000);

    const auto sine = signals::Sine (1000.0, 48000.0, 512, 0.5f);
    juce::MidiBuffer midi;

    for (int block = 0; block < 40; ++block)
    {
        for (auto* each : { &early, &late })
        {
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.copyFrom (0, 0, sine.data(), 512);
            buffer.copyFrom (1, 0, sine.data(), 512);
            each->processBlock (buffer, midi);
        }

        const std::int64_t now = 1000000000 + block * 20000000;
        dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor&> (*earlyEditor).Refresh (now);
        dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor&> (*lateEditor).Refresh (now);
    }

    const auto a = earlyEditor->createComponentSnapshot (earlyEditor->getLocalBounds(), true, 1.0f);
    const auto b = lateEditor->createComponentSnapshot (lateEditor->getLocalBounds(), true, 1.0f);
    for (int y = 0; y < a.getHeight(); y += 3)
        for (int x = 0; x < a.getWidth(); x += 3)
            ASSERT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB()) << x << ", " << y;

    early.editorBeingDeleted (earlyEditor.get());
    late.editorBeingDeleted (lateEditor.get());
}

TEST_F (Editor, ModeButtonsSwitchTheMode)
{
    auto& engine = processor.engine;
    auto enabledStates = [&engine]
    {
        juce::String states;
        for (auto& button : engine.modeButtons)
            states << (button.isEnabled() ? "1" : "0");
        return states;
    };

    EXPECT_EQ (engine.analysisMode.load(), 0);
    EXPECT_EQ (enabledStates(), "011111");
    for (int i = 0; i < ZeltoMeter::numModes; ++i)
        EXPECT_EQ (engine.modeButtons[i].getButtonText(), ZeltoMeter::modeNames[i]);

    engine.buttonClicked (&engine.modeButtons[1]);
    EXPECT_EQ (engine.analysisMode.load(), 1);
    EXPECT_EQ (enabledStates(), "101111");

    engine.buttonClicked (&engine.modeButtons[4]);
    EXPECT_EQ (engine.analysisMode.load(), 4);
    EXPECT_EQ (enabledStates(), "111101");
    EXPECT_EQ (engine.engineRate.load(), 48000) << "a click reconfigures at the engine's rate";
}

TEST_F (Editor, TheEngineKeepsItsStateAcrossEditors)
{
    auto& engine = processor.engine;
    engine.buttonClicked (&engine.modeButtons[4]);
    engine.mainMeter.Accumulate (1.0f, 1.0f);
    editor->Refresh (1000000000);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_FALSE (processor.openEditors.load() > 0);

    editor.reset (dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
    EXPECT_EQ (engine.analysisMode.load(), 4);
    EXPECT_FALSE (engine.modeButtons[4].isEnabled());
    EXPECT_EQ (engine.mainMeter.heldPeak[0], 1.0f);
    EXPECT_EQ (engine.getParentComponent(), editor.get());
}
} // namespace
