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
#include <numeric>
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

// A host that calls processBlock back to back (48 kHz, 512-sample blocks) while the editor
// refreshes and paints at 60 Hz of wall-clock time on the message thread, as it does on screen:
// the blocks of a four-second pass that take more than 20 us (a block takes 4 to 5), and the
// 99th percentile of the blocks right after each refresh, in ns per frame. Unlike BlockTimes
// this one measures whatever the two threads do to each other, at the machine's own timing.
// The last setting is the baseline: the editor refreshes in the first mode while the audio
// thread's blocks only copy their samples, as a processor that does nothing would; what it shows
// too is the machine's.
void BackToBack (benchmark::State& state)
{
    const bool doNothing = state.range (0) == ZeltoMeter::numModes;
    const int mode = doNothing ? 0 : (int) state.range (0);
    constexpr int blockSize = 512;
    PreparedProcessor fixture (48000.0, true, blockSize);
    fixture.ClickMode (mode);

    // Noise prepared beforehand, so that a block's time is the processor's alone.
    std::vector<juce::AudioBuffer<float>> noise;
    std::mt19937 random (5);
    std::uniform_real_distribution<float> level (-0.5f, 0.5f);
    for (int b = 0; b < 64; ++b)
    {
        noise.emplace_back (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                noise.back().setSample (ch, i, level (random));
    }

    std::vector<float> times, afterRefresh;
    times.reserve (1 << 22);
    afterRefresh.reserve (1 << 16);
    std::atomic<int> refreshes { 0 };
    std::atomic<bool> stop { false };

    for (auto _ : state)
    {
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                int seen = refreshes.load();

                for (size_t b = 0; ! stop.load (std::memory_order_relaxed); ++b)
                {
                    const auto& input = noise[b % noise.size()];
                    const auto start = std::chrono::steady_clock::now();
                    buffer.makeCopyOf (input, true);
                    if (! doNothing)
                        fixture.processor.processBlock (buffer, midi);
                    benchmark::DoNotOptimize (buffer.getReadPointer (1)[blockSize - 1]);
                    const auto end = std::chrono::steady_clock::now();
                    const auto ns = std::chrono::duration<float, std::nano> (end - start).count();

                    if (times.size() < times.capacity())
                        times.push_back (ns);

                    if (const int now = refreshes.load (std::memory_order_relaxed); now != seen)
                    {
                        seen = now;
                        if (afterRefresh.size() < afterRefresh.capacity())
                            afterRefresh.push_back (ns / blockSize);
                    }
                }
            });

        juce::Image image (juce::Image::ARGB, 700, 450, true, juce::SoftwareImageType());
        std::int64_t clock = 1000000000;
        auto next = std::chrono::steady_clock::now();

        for (int frame = 0; frame < 4 * 60; ++frame)
        {
            next += std::chrono::microseconds (16667);
            std::this_thread::sleep_until (next);
            fixture.editor->Refresh (clock += 16666667);
            juce::Graphics g (image);
            fixture.editor->paintEntireComponent (g, false);
            refreshes.fetch_add (1, std::memory_order_relaxed);
        }

        stop = true;
        audio.join();
    }

    const auto slow = std::count_if (times.begin(), times.end(), [] (float ns) { return ns > 20000.0f; });
    // Interrupts land in blocks in proportion to the time spent in them: per second in blocks,
    // the slow blocks of a processor and of the do-nothing one compare.
    const double busySeconds = std::accumulate (times.begin(), times.end(), 0.0) * 1.0e-9;
    std::sort (times.begin(), times.end());
    std::sort (afterRefresh.begin(), afterRefresh.end());
    state.counters["blocks"] = (double) times.size();
    state.counters["over20us"] = (double) slow;
    state.counters["over20us_per_busy_second"] = busySeconds > 0.0 ? (double) slow / busySeconds : 0.0;
    state.counters["median_ns"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["max_ns"] = times.empty() ? 0.0 : times.back();
    state.counters["p99_after_refresh_ns_per_frame"] =
        afterRefresh.empty() ? 0.0 : afterRefresh[afterRefresh.size() * 99 / 100];
    state.SetLabel (doNothing ? "do-nothing" : ZeltoMeter::modeNames[mode]);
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
BENCHMARK (BackToBack)
    ->DenseRange (0, ZeltoMeter::numModes)
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
