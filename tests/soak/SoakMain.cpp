// zelto_soak: hours of 48 kHz audio through one processor as fast as the machine goes, with a
// restless user: mode clicks, the editor opened and closed, resized, refreshed at 60 Hz of audio
// time and painted now and then, and a host that loops and jumps. Prints the resident memory
// after the first simulated minute and at the end of every simulated hour; run it in a sanitizer
// build to have any report printed too (scripts/soak.sh).
//
//   zelto_soak [HOURS]      (8 by default; fractions allowed)

#include "../TestPlayHead.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <malloc.h>
#include <memory>
#include <random>
#include <unistd.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** Resident memory of this process in megabytes, after the allocator has returned what it can:
    what is left is memory in use, not freed memory kept for later. */
double ResidentMegabytes()
{
    malloc_trim (0);

    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** Music-like noise most of the time; now and then silence, a sine, or a burst of garbage. */
class Signal
{
public:
    void Next (juce::AudioBuffer<float>& block, std::mt19937& random)
    {
        if (random() % 2000 == 0)
            kind = (int) (random() % 4);

        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        const float garbage[] = { std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(), -1.0e30f, 1.0e-41f };

        for (int i = 0; i < block.getNumSamples(); ++i, ++phase)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                float value = 0.0f;

                switch (kind)
                {
                    case 0:
                        value = noise (random);
                        break;
                    case 1:
                        value = 0.5f * (float) std::sin (0.0652 * (double) (phase % 96000));
                        break;
                    case 2:
                        value = garbage[(size_t) (phase + ch) % 4];
                        break;
                    default:
                        break;
                }

                block.setSample (ch, i, value);
            }
        }
    }

private:
    int kind = 0;
    long phase = 0;
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const double hours = argc > 1 ? std::atof (argv[1]) : 8.0;

    if (! (hours > 0.0))
    {
        std::fprintf (stderr, "usage: zelto_soak [HOURS]\n");
        return 2;
    }

    OrvantaZeltoMeterAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> editor;
    auto openEditor = [&]
    { editor.reset (dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor())); };
    auto closeEditor = [&]
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    };
    openEditor();

    std::mt19937 random (2026);
    Signal signal;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Image image (juce::Image::ARGB, 1200, 900, true, juce::SoftwareImageType());

    const auto blocks = (long long) (hours * 3600.0 * rate / blockSize);
    const long long blocksPerHour = (long long) (3600.0 * rate / blockSize);
    const long long blocksPerMinute = blocksPerHour / 60;
    const int samplesPerRefresh = (int) (rate / 60.0);
    std::int64_t clock = 1000000000;
    int sinceRefresh = 0;
    long long refreshes = 0;
    double startMegabytes = 0.0;
    const auto began = std::chrono::steady_clock::now();

    for (long long b = 0; b < blocks; ++b)
    {
        // The host plays on, loops back now and then, and stops for a while.
        playHead.seconds = random() % 20000 == 0 ? 0.0 : playHead.seconds.load() + blockSize / rate;
        if (random() % 50000 == 0)
            playHead.playing = ! playHead.playing.load();

        signal.Next (block, random);
        processor.processBlock (block, midi);

        if ((sinceRefresh += blockSize) >= samplesPerRefresh)
        {
            sinceRefresh -= samplesPerRefresh;
            clock += 16666667;
            ++refreshes;

            if (editor != nullptr)
            {
                editor->Refresh (clock);

                if (refreshes % 60 == 0)
                {
                    juce::Graphics g (image);
                    editor->paintEntireComponent (g, false);
                }

                if (random() % 600 == 0)
                {
                    auto& button = processor.engine.modeButtons[random() % ZeltoMeter::numModes];
                    if (button.isEnabled())
                        processor.engine.buttonClicked (&button);
                }

                if (random() % 1000 == 0)
                    editor->setSize (300 + (int) (random() % 900), 200 + (int) (random() % 700));
            }

            if (random() % 5000 == 0)
                editor != nullptr ? closeEditor() : openEditor();
        }

        if (b + 1 == std::min (blocksPerMinute, blocks))
            startMegabytes = ResidentMegabytes();

        if ((b + 1) % blocksPerHour == 0 || b + 1 == blocks)
        {
            const double elapsed =
                std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
            std::printf ("%.2f h of audio in %.0f s: resident %.1f MB\n", (double) (b + 1) / blocksPerHour,
                         elapsed, ResidentMegabytes());
            std::fflush (stdout);
        }
    }

    if (editor != nullptr)
        closeEditor();

    const double endMegabytes = ResidentMegabytes();
    std::printf ("resident memory after the first minute %.1f MB, at the end %.1f MB (%+.1f MB)\n",
                 startMegabytes, endMegabytes, endMegabytes - startMegabytes);
    return 0;
}
