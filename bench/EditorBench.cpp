// Costs on the message thread: one refresh (meters, hand-overs, transforms) and one whole-editor
// paint, per mode, at the default size and at 1920 x 1080.

#include "BenchFixture.h"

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

    /** New audio for one refresh period at 60 Hz. */
    void Feed()
    {
        juce::AudioBuffer<float> buffer (2, 800);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 800; ++i)
                buffer.setSample (ch, i, (float) ((i * 7919 + ch * 104729) % 2000) * 0.0005f - 0.5f);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    std::int64_t clock = 1000000000;
};

// A refresh with the audio of one 60 Hz frame in front of it, as in a host.
void EditorRefresh (benchmark::State& state)
{
    RunningEditor running ((int) state.range (0), 700, 450);

    for (auto _ : state)
    {
        state.PauseTiming();
        running.Feed();
        state.ResumeTiming();
        running.Refresh();
    }

    state.SetLabel (ZeltoMeter::modeNames[state.range (0)]);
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

void PaintSizes (benchmark::internal::Benchmark* b)
{
    for (int mode = 0; mode < ZeltoMeter::numModes; ++mode)
    {
        b->Args ({ mode, 700, 450 });
        b->Args ({ mode, 1920, 1080 });
    }
}
} // namespace

BENCHMARK (EditorRefresh)->DenseRange (0, ZeltoMeter::numModes - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorPaint)->Apply (PaintSizes)->Unit (benchmark::kMillisecond);
