// The offline report's file-wide measurements (decoding included, no pictures) on a minute of
// 44.1 kHz stereo 24-bit WAV, beside Debian's sox stats and ffmpeg's ebur128 filter with true peak
// on the same file. The figure is milliseconds per second of audio: 10 is 100 times real time.

#include "DemoSignal.h"
#include "FileMeasurement.h"
#include "OfflineInput.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdlib>

namespace
{
constexpr double rate = 44100.0;
constexpr int seconds = 60;

/** A minute of the demo at 44.1 kHz, written once per run. */
const juce::File& TestFile()
{
    static const juce::File file = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("zelto-report-bench.wav");
        const auto demo = DemoSignal::Render (rate);
        SF_INFO info {};
        info.samplerate = (int) rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        std::vector<float> frames;

        for (int i = 0; i < (int) rate * seconds; ++i)
            for (int ch = 0; ch < 2; ++ch)
                frames.push_back (demo.getSample (ch, i % demo.getNumSamples()));

        SNDFILE* handle = sf_open (f.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        sf_writef_float (handle, frames.data(), (sf_count_t) frames.size() / 2);
        sf_close (handle);
        return f;
    }();
    return file;
}

/** Wall-clock seconds per second of audio, and its inverse, the speed in times real time. */
void Report (benchmark::State& state)
{
    const double audio = (double) state.iterations() * seconds;
    state.counters["wall/audio"] =
        benchmark::Counter (audio, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["xRealTime"] = benchmark::Counter (audio, benchmark::Counter::kIsRate);
}

void FileMeasurements (benchmark::State& state)
{
    std::vector<float> block (4096 * 2);
    TestFile();

    for (auto _ : state)
    {
        juce::String error;
        auto input = OfflineInput::Open (TestFile().getFullPathName(), error);
        FileMeasurement measurement (input->layout, input->sampleRate, input->positiveFullScale);

        while (const int frames = input->Read (block.data(), 4096))
            measurement.Add (block.data(), frames);

        benchmark::DoNotOptimize (measurement.Finish());
    }

    Report (state);
}

void Decoding (benchmark::State& state)
{
    std::vector<float> block (4096 * 2);
    TestFile();

    for (auto _ : state)
    {
        juce::String error;
        auto input = OfflineInput::Open (TestFile().getFullPathName(), error);
        while (input->Read (block.data(), 4096) > 0)
            benchmark::DoNotOptimize (block.data());
    }

    Report (state);
}

void Command (benchmark::State& state, const juce::String& command)
{
    TestFile();
    for (auto _ : state)
        if (std::system (
                (command.replace ("FILE", "'" + TestFile().getFullPathName() + "'") + " >/dev/null 2>&1")
                    .toRawUTF8())
            != 0)
            state.SkipWithError ("the command failed: is it installed?");

    Report (state);
}
} // namespace

BENCHMARK (FileMeasurements)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (Decoding)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (Command, SoxStats, "sox FILE -n stats")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (Command, FfmpegEbur128TruePeak,
                   "ffmpeg -nostats -hide_banner -i FILE -af ebur128=peak=true -f null -")
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
