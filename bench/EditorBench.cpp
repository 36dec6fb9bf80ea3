// Costs on the message thread: one refresh (meters, hand-overs, transforms) and one whole-editor
// paint, per mode, at the default size and at 1920 x 1080; and one 60 Hz frame as the editor
// shows it (the refresh and a paint of the regions that changed), playing and with the host
// stopped, at the default size, at 1920 x 1080 and at the default size on a display of scale 2.

#include "BenchFixture.h"
#include "meter/ViewPainter.h"
#include "plugin/ChangedRegions.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
/** A processor in a mode whose views have seen a few seconds of noise. */
struct RunningEditor : PreparedProcessor
{
    RunningEditor (int mode, int width, int height)
        : PreparedProcessor (48000.0, true)
    {
        ClickMode (mode);
        editor->setSize (width, height);
        juce::AudioBuffer<float> buffer (2, 512);
        std::mt19937 random (11);
        std::uniform_real_distribution<float> level (-0.5f, 0.5f);
        juce::MidiBuffer midi;

        for (int block = 0; block < 48000 * 12 / 512; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, level (random));
            processor.processBlock (buffer, midi);

            if (block % 32 == 0)
                Refresh();
        }
    }

    void Refresh() { editor->Refresh (clock += 16666667); }

    /** Silence for one refresh period at 60 Hz, as a host plays between songs. */
    void FeedSilence()
    {
        juce::AudioBuffer<float> buffer (2, 800);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    /** New audio for one refresh period at 60 Hz: pink noise, as a user measures an analyser
        with (a three-pole approximation of the 1/f slope, different in every frame). */
    void Feed()
    {
        juce::AudioBuffer<float> buffer (2, 800);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& b = pink[ch];
            for (int i = 0; i < 800; ++i)
            {
                const float w = white (noise);
                b[0] = 0.99765f * b[0] + w * 0.0990460f;
                b[1] = 0.96300f * b[1] + w * 0.2965164f;
                b[2] = 0.57000f * b[2] + w * 1.0526913f;
                buffer.setSample (ch, i, 0.1f * (b[0] + b[1] + b[2] + w * 0.1848f));
            }
        }

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    std::mt19937 noise { 5 };
    float pink[2][3] {};
    std::int64_t clock = 1000000000;
};

// A refresh with the audio of one 60 Hz frame in front of it, as in a host.
// With silence playing (the second argument), once the views' frames hold nothing else.
void EditorRefresh (benchmark::State& state)
{
    RunningEditor running ((int) state.range (0), 700, 450);
    const bool silence = state.range (1) != 0;

    // The longest frame (the tempo analysis's) spans 11 seconds at 48 kHz.
    for (int i = 0; silence && i < 60 * 12; ++i)
    {
        running.FeedSilence();
        running.Refresh();
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        if (silence)
            running.FeedSilence();
        else
            running.Feed();
        state.ResumeTiming();
        running.Refresh();
    }

    state.SetLabel (juce::String (ZeltoMeter::modeNames[state.range (0)]).toStdString()
                    + (silence ? " silence" : ""));
}

void EditorPaint (benchmark::State& state)
{
    const int width = (int) state.range (1);
    const int height = (int) state.range (2);
    RunningEditor running ((int) state.range (0), width, height);
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        running.editor->paintEntireComponent (g, false);
    }

    state.SetLabel ((juce::String (ZeltoMeter::modeNames[state.range (0)]) + " " + juce::String (width) + "x"
                     + juce::String (height))
                        .toStdString());
}

// One frame: new audio (while playing; untimed), the refresh, and a paint into the device's
// pixels of the regions whose pixels may have changed, as the editor's repaint asks its window
// for; or, as the baseline, of the whole editor at every frame.
void EditorFrame (benchmark::State& state)
{
    const int width = (int) state.range (1);
    const int height = (int) state.range (2);
    const int scale = (int) state.range (3);
    const bool playing = state.range (4) != 0;
    const bool onlyChanged = state.range (5) != 0;
    RunningEditor running ((int) state.range (0), width, height);
    auto& engine = running.processor.engine;
    juce::Image image (juce::Image::ARGB, width * scale, height * scale, true, juce::SoftwareImageType());
    ChangedRegions regions;

    const auto frame = [&]
    {
        running.Refresh();
        const auto changed = onlyChanged ? regions.Update (engine, (float) scale)
                                         : juce::RectangleList<int> (running.editor->getLocalBounds());
        if (changed.isEmpty())
            return 0;

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        g.reduceClipRegion (changed);
        running.editor->paintEntireComponent (g, false);
        return 1;
    };

    // A stopped host: the peak bars fall back within two seconds and the histogram fades for a
    // minute and a half; the measured frames come after, when nothing moves any more. The fade
    // is refreshed without being painted, as a minimised window would.
    if (playing)
        frame();
    else
        for (int i = 0; i < 60 * 90; ++i)
        {
            running.Refresh();
            regions.Update (engine, (float) scale);
        }

    int painted = 0, frames = 0;
    for (auto _ : state)
    {
        if (playing)
        {
            state.PauseTiming();
            running.Feed();
            state.ResumeTiming();
        }
        painted += frame();
        ++frames;
    }

    state.counters["painted"] = (double) painted / std::max (frames, 1);
    state.SetLabel ((juce::String (ZeltoMeter::modeNames[state.range (0)]) + " " + juce::String (width) + "x"
                     + juce::String (height) + " x" + juce::String (scale)
                     + (playing ? " playing" : " stopped") + (onlyChanged ? "" : " whole"))
                        .toStdString());
}

// The first frame after a click on a mode button or a resize, at 1920 x 1080: the mode's
// reconfiguration or the new layout, the refresh and the whole editor's paint. The click comes
// from the mode before (the resize from 1280 x 720).
void FirstFrame (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    const bool resize = state.range (1) != 0;
    const int before = (mode + ZeltoMeter::numModes - 1) % ZeltoMeter::numModes;
    RunningEditor running (resize ? mode : before, 1920, 1080);
    juce::Image image (juce::Image::ARGB, 1920, 1080, true, juce::SoftwareImageType());

    // The size or mode before the change, or the one the frame shows.
    const auto arrange = [&] (bool measured)
    {
        if (resize)
            running.editor->setSize (measured ? 1920 : 1280, measured ? 1080 : 720);
        else
            running.ClickMode (measured ? mode : before);
    };

    for (auto _ : state)
    {
        state.PauseTiming();
        arrange (false);
        running.Feed();
        running.Refresh();
        state.ResumeTiming();

        arrange (true);
        running.Refresh();
        juce::Graphics g (image);
        running.editor->paintEntireComponent (g, false);
    }

    state.SetLabel (juce::String (ZeltoMeter::modeNames[mode]).toStdString()
                    + (resize ? " resize" : " click"));
}

// What a frame costs whatever the editor draws, at each size and display scale: the Linux peer
// clears the region it repaints before every paint (argument 0); an exact picture fills the
// view's black field before its curves (1); a picture rasterised outside the framework's
// renderer reaches the window only through an image drawn into it, which the software renderer
// blends pixel by pixel (2: the field's pixels, kept as RGB, the cheapest such source). Beside
// them, the field as it is drawn now: black, the two curves and the reference lines (3).
void EditorFloor (benchmark::State& state)
{
    const int what = (int) state.range (0);
    const int width = (int) state.range (1);
    const int height = (int) state.range (2);
    const int scale = (int) state.range (3);
    RunningEditor running (0, width, height);
    const auto field = running.processor.engine.midSpectrum.getBounds();
    juce::Image image (juce::Image::ARGB, width * scale, height * scale, true, juce::SoftwareImageType());
    juce::Image pixels (juce::Image::RGB, field.getWidth() * scale, field.getHeight() * scale, true,
                        juce::SoftwareImageType());
    juce::Graphics (pixels).fillAll (juce::Colour (0xff609000));
    const auto toField = juce::AffineTransform::scale (1.0f / (float) scale)
                             .translated ((float) field.getX(), (float) field.getY());

    for (auto _ : state)
    {
        if (what == 0)
        {
            image.clear (image.getBounds());
            continue;
        }

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));

        if (what == 1)
        {
            g.setColour (juce::Colour (0xff000000));
            g.fillRect (field.reduced (1));
        }
        else if (what == 2)
        {
            g.drawImageTransformed (pixels, toField);
        }
        else
        {
            ViewPainter::PaintFrameCurves (g, running.processor.engine.midSpectrum);
        }
    }

    benchmark::DoNotOptimize (image.getPixelAt (field.getCentreX() * scale, field.getCentreY() * scale));
    static const char* const names[] = { "peer clear", "field black", "field blit", "field curves" };
    state.SetLabel (juce::String (names[what]).toStdString() + " " + std::to_string (width) + "x"
                    + std::to_string (height) + " x" + std::to_string (scale));
}

void FrameCases (benchmark::internal::Benchmark* b)
{
    for (int playing = 1; playing >= 0; --playing)
        for (int mode = 0; mode < ZeltoMeter::numModes; ++mode)
            for (int onlyChanged = 0; onlyChanged <= 1; ++onlyChanged)
            {
                b->Args ({ mode, 700, 450, 1, playing, onlyChanged });
                b->Args ({ mode, 1920, 1080, 1, playing, onlyChanged });
                b->Args ({ mode, 700, 450, 2, playing, onlyChanged });
            }
}

void PaintSizes (benchmark::internal::Benchmark* b)
{
    for (int mode = 0; mode < ZeltoMeter::numModes; ++mode)
    {
        b->Args ({ mode, 700, 450 });
        b->Args ({ mode, 1920, 1080 });
    }
}
} // namespace

BENCHMARK (EditorRefresh)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, ZeltoMeter::numModes - 1, 1), { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (EditorPaint)->Apply (PaintSizes)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorFrame)->Apply (FrameCases)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorFloor)
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 700 }, { 450 }, { 1, 2 } })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 1920 }, { 1080 }, { 1 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (FirstFrame)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, ZeltoMeter::numModes - 1, 1), { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
