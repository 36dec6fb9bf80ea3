// The real-time check: blocks of one mode, rate and block size on an audio thread while the
// message thread refreshes and paints at 60 Hz of audio time, reconfigures now and then and
// resizes the editor. The budget compares the 99.9th-percentile block with the median block of
// mode 0 at the same rate and block size.
//
// Interrupts and a virtual machine's other tenants lengthen a few blocks of any run at random.
// The message thread's work is tied to block numbers (the audio waits for each refresh outside
// the timing), so every run of one setting does the same work at the same block: the run is
// repeated and each block keeps its shortest time, which a real spike survives and noise does
// not. The first second of audio (caches and pages still cold) is not counted. Where the machine
// lets a process count its instructions, the percentiles are reported in instructions per block
// too.

#include "BenchFixture.h"
#include "InstructionCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int runs = 3;
constexpr double secondsPerRun = 10.0;
constexpr double warmUpSeconds = 1.0;

struct BlockCosts
{
    std::vector<double> nanoseconds, instructions;
};

/** One run from a freshly prepared processor: the cost of every block. */
BlockCosts RunOnce (int mode, double rate, int blockSize)
{
    PreparedProcessor fixture (rate, true, blockSize);
    fixture.ClickMode (mode);

    const int framesPerRefresh = (int) (rate / 60.0);
    const int blocks = (int) (secondsPerRun * rate / blockSize);
    BlockCosts costs;
    costs.nanoseconds.reserve ((size_t) blocks);
    costs.instructions.reserve ((size_t) blocks);
    std::atomic<int> refreshesAsked { 0 };
    std::atomic<int> refreshesDone { 0 };
    std::atomic<bool> audioDone { false };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            std::mt19937 random (5);
            std::uniform_real_distribution<float> level (-0.5f, 0.5f);
            int sinceRefresh = 0;
            const InstructionCounter counter;

            for (int block = 0; block < blocks; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, level (random));

                const auto firstInstruction = counter.Read();
                const auto start = std::chrono::steady_clock::now();
                fixture.processor.processBlock (buffer, midi);
                const auto end = std::chrono::steady_clock::now();
                const auto lastInstruction = counter.Read();
                costs.nanoseconds.push_back (std::chrono::duration<double, std::nano> (end - start).count());

                if (counter.Available())
                    costs.instructions.push_back ((double) (lastInstruction - firstInstruction));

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
    return costs;
}

/** Each block's smallest cost over the runs, without the warm-up. */
std::vector<double> Shortest (const std::vector<std::vector<double>>& perRun, int firstCounted)
{
    std::vector<double> shortest;

    if (perRun.empty() || perRun.front().empty())
        return shortest;

    for (size_t block = (size_t) firstCounted; block < perRun.front().size(); ++block)
    {
        double least = std::numeric_limits<double>::infinity();
        for (const auto& run : perRun)
            least = std::min (least, run[block]);
        shortest.push_back (least);
    }

    return shortest;
}

void BlockTimes (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    const double rate = (double) state.range (1);
    const int blockSize = (int) state.range (2);
    std::vector<std::vector<double>> nanoseconds, instructions;

    for (auto _ : state)
    {
        for (int run = 0; run < runs; ++run)
        {
            auto costs = RunOnce (mode, rate, blockSize);
            nanoseconds.push_back (std::move (costs.nanoseconds));
            if (! costs.instructions.empty())
                instructions.push_back (std::move (costs.instructions));
        }
    }

    const int firstCounted = (int) (warmUpSeconds * rate / blockSize);

    auto percentiles = [&state] (std::vector<double> values, const std::string& unit)
    {
        if (values.empty())
            return;

        std::sort (values.begin(), values.end());
        state.counters["p50_" + unit] = values[values.size() / 2];
        state.counters["p999_" + unit] = values[std::min (values.size() - 1, values.size() * 999 / 1000)];
        state.counters["max_" + unit] = values.back();
    };

    percentiles (Shortest (nanoseconds, firstCounted), "ns");
    percentiles (Shortest (instructions, firstCounted), "instructions");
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
