// The real-time check: blocks of one mode, rate and block size on an audio thread while the
// message thread refreshes and paints at 60 Hz of audio time, reconfigures now and then and
// resizes the editor. Reports the median and the 99.9th-percentile block in nanoseconds; the
// budget compares the latter with the median of mode 0 at the same rate and block size.

#include "BenchFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace
{
void BlockTimes (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    const double rate = (double) state.range (1);
    const int blockSize = (int) state.range (2);
    PreparedProcessor fixture (rate, true, blockSize);
    fixture.ClickMode (mode);

    const int framesPerRefresh = (int) (rate / 60.0);
    const int blocks = (int) (20.0 * rate / blockSize);
    std::vector<double> times;
    times.reserve ((size_t) blocks);
    std::atomic<int> refreshesAsked { 0 };
    std::atomic<int> refreshesDone { 0 };
    std::atomic<bool> audioDone { false };

    for (auto _ : state)
    {
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                std::mt19937 random (5);
                std::uniform_real_distribution<float> level (-0.5f, 0.5f);
                int sinceRefresh = 0;

                for (int block = 0; block < blocks; ++block)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (ch, i, level (random));

                    const auto start = std::chrono::steady_clock::now();
                    fixture.processor.processBlock (buffer, midi);
                    times.push_back (
                        std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start)
                            .count());

                    // One refresh per 1/60 s of audio; the audio waits for it outside the timing, so the
                    // message thread's share of the work is that of a real host.
                    if ((sinceRefresh += blockSize) >= framesPerRefresh)
                    {
                        sinceRefresh -= framesPerRefresh;
                        const int asked = refreshesAsked.fetch_add (1) + 1;
                        while (refreshesDone.load() < asked)
                            std::this_thread::yield();
                    }
                }

                audioDone = true;
            });

        juce::Image image (juce::Image::ARGB, 900, 600, true, juce::SoftwareImageType());
        std::int64_t clock = 1000000000;
        int done = 0;

        while (! audioDone.load())
        {
            if (refreshesAsked.load() == done)
            {
                std::this_thread::yield();
                continue;
            }

            fixture.editor->Refresh (clock += 16666667);
            juce::Graphics g (image);
            fixture.editor->paintEntireComponent (g, false);

            if (done % 60 == 59)
                fixture.processor.engine.Init ((float) rate);
            if (done % 90 == 89)
                fixture.editor->setSize (done % 180 == 179 ? 700 : 900, done % 180 == 179 ? 450 : 600);

            refreshesDone = ++done;
        }

        audio.join();
    }

    std::sort (times.begin(), times.end());
    state.counters["p50_ns"] = times[times.size() / 2];
    state.counters["p999_ns"] = times[std::min (times.size() - 1, times.size() * 999 / 1000)];
    state.counters["max_ns"] = times.back();
    state.SetLabel (ZeltoMeter::modeNames[mode]);
}

void Settings (benchmark::internal::Benchmark* b)
{
    for (const int rate : { 44100, 48000, 96000, 192000 })
        for (const int blockSize : { 64, 512 })
            for (int mode = 0; mode < ZeltoMeter::numModes; ++mode)
                b->Args ({ mode, rate, blockSize });
}
} // namespace

BENCHMARK (BlockTimes)->Apply (Settings)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
