// The offline tool's loudness and peaks beside an independent implementation: ffmpeg's ebur128
// filter (Debian's ffmpeg), on the demo and on generated signals of the kinds engineers measure.
// Integrated, highest momentary and highest short-term loudness and the loudness range agree within
// 0.1 LU, sample and true peaks within 0.2 dB.

#include "AudioFiles.h"
#include "DemoSignal.h"
#include "Emulation.h"
#include "Signals.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <iostream>

namespace
{
// One file's readings in the tool's units: loudness in LUFS or LU, peaks in dB. The momentary and
// short-term maxima start at -1000 so that any real reading replaces them.
struct Figures
{
    double integrated = 0.0, range = 0.0, maxMomentary = -1000.0, maxShortTerm = -1000.0;
    double samplePeak = 0.0, truePeak = 0.0;
};

// Runs a shell command and returns everything it writes to standard output; the result is empty
// both when the command prints nothing and when no pipe could be opened.
juce::String Output (const juce::String& command)
{
    juce::String text;
    if (FILE* pipe = popen (command.toRawUTF8(), "r"))
    {
        char buffer[4096];
        // Reads in 4096-byte chunks until fread returns 0, adding each chunk to the text as UTF-8.
        while (size_t n = fread (buffer, 1, sizeof (buffer), pipe))
            text += juce::String::fromUTF8 (buffer, (int) n);
        pclose (pipe);
    }
    return text;
}

// Converts a linear amplitude to decibels: 1.0 gives 0 dB, 0.5 about -6.02 dB, and 0 gives minus
// infinity.
double Db (double linear) { return 20.0 * std::log10 (linear); }

/** ffmpeg's figures from the metadata its ebur128 filter attaches to every 100 ms: the last
    frame's integrated loudness, range and peaks, the largest momentary and short-term values. */
Figures FromFfmpeg (const juce::File& file)
{
    // The path goes inside single quotes for the shell. metadata=1 attaches the readings to
    // frames, peak=true+sample adds both kinds of peak, and ametadata prints them to standard
    // output, while error output goes to /dev/null.
    const auto output =
        Output ("ffmpeg -nostats -hide_banner -loglevel error -i '" + file.getFullPathName()
                + "' -af ebur128=metadata=1:peak=true+sample,ametadata=print:file=- -f null - 2>/dev/null");
    Figures figures;

    for (const auto& line : juce::StringArray::fromLines (output))
    {
        // Each line is read as key=value; the number after the first '=' is parsed for every line
        // but used only for the matching keys.
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();

        // Momentary and short-term readings keep their largest value over the whole file;
        // integrated loudness, range and peaks keep the last value printed.
        if (line.startsWith ("lavfi.r128.M="))
            figures.maxMomentary = std::max (figures.maxMomentary, value);
        else if (line.startsWith ("lavfi.r128.S="))
            figures.maxShortTerm = std::max (figures.maxShortTerm, value);
        else if (line.startsWith ("lavfi.r128.I="))
            figures.integrated = value;
        else if (line.startsWith ("lavfi.r128.LRA="))
            figures.range = value;
        else if (line.startsWith ("lavfi.r128.sample_peak="))
            figures.samplePeak = Db (value);
        else if (line.startsWith ("lavfi.r128.true_peak="))
            figures.truePeak = Db (value);
    }

    return figures;
}

// Runs the snapshot tool under the emulator command with --measure-only and reads its JSON report.
// The six measured fields fill Figures in the order its members are declared, so the brace list
// must keep that order.
Figures FromTheTool (const juce::File& file)
{
    const auto json = juce::JSON::parse (Output (juce::String (emulatorCommand)
                                                 + " '" ZELTO_SNAPSHOT_TOOL "' --measure-only '"
                                                 + file.getFullPathName() + "'"));
    const auto& measured = json["measured"];
    return { measured["integratedLufs"],   measured["loudnessRangeLu"], measured["maxMomentaryLufs"],
             measured["maxShortTermLufs"], measured["samplePeakDbfs"],  measured["truePeakDbtp"] };
}

// Takes the vector by value and returns the scaled copy, so the caller's signal is left unchanged;
// a gain of 0.9 lowers the level by about 0.92 dB.
std::vector<float> Scaled (std::vector<float> x, double gain)
{
    for (auto& v : x)
        v = (float) (v * gain);
    return x;
}

/** Noise whose level wanders slowly over 30 dB, like a mix with quiet and loud passages, ending
    in a fade. */
std::vector<float> WanderingNoise (double rate, int seconds, std::uint32_t seed)
{
    // The length is the integer rate times seconds: 44100 times 40 gives 1764000 samples.
    auto noise = signals::Noise ((int) rate * seconds, seed);
    for (size_t i = 0; i < noise.size(); ++i)
    {
        const double t = (double) i / rate;
        // The level swings between 0 and -30 dB over an 11-second cosine cycle, and in the last
        // four seconds it falls a further 10 dB per second: at t = 38 of a 40-second signal it
        // loses an extra 20 dB.
        const double db =
            -15.0 * (1.0 - std::cos (signals::twoPi * t / 11.0)) - std::max (0.0, t - (seconds - 4)) * 10.0;
        noise[i] = (float) (noise[i] * 0.5 * std::pow (10.0, db / 20.0));
    }
    return noise;
}

/** A loud render clipped at full scale: its samples stop at 0 dBFS, its waveform does not. */
std::vector<float> ClippedRender (double rate, int seconds)
{
    std::vector<float> out ((size_t) rate * (size_t) seconds);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = (double) i / rate;
        // The four amplitudes add up to 1.65, about 4.3 dB above full scale at most, so the limit
        // below flattens the crests.
        const double x = 0.7 * std::sin (signals::twoPi * 55.0 * t)
                         + 0.4 * std::sin (signals::twoPi * 440.0 * t)
                         + 0.3 * std::sin (signals::twoPi * 5100.0 * t + 0.3)
                         + 0.25 * std::sin (signals::twoPi * 11025.0 * t + 1.1);
        out[i] = (float) juce::jlimit (-1.0, 1.0, x);
    }
    return out;
}

TEST (CrossCheck, LoudnessAndPeaksAgreeWithFfmpeg)
{
    // Stops the test at once when the shell cannot find ffmpeg, since every comparison below needs
    // it.
    ASSERT_FALSE (Output ("command -v ffmpeg").isEmpty()) << "ffmpeg is missing: run scripts/setup.sh";

    // The temporary file's path is used as a scratch directory, created here.
    juce::TemporaryFile directory;
    directory.getFile().createDirectory();
    const auto file = [&] (const char* name) { return directory.getFile().getChildFile (name); };
    // 32-bit float WAV, so the written samples reach both measurers without being quantised.
    constexpr int wav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

    const auto demo = DemoSignal::Render (48000.0);
    std::vector<float> demoLeft (demo.getReadPointer (0), demo.getReadPointer (0) + demo.getNumSamples());
    std::vector<float> demoRight (demo.getReadPointer (1), demo.getReadPointer (1) + demo.getNumSamples());
    // A 12-second sine at 48 kHz with its amplitude given in dBFS: -20 gives 0.1.
    const auto tone = [] (double frequency, double dbfs)
    { return signals::Sine (frequency, 48000.0, 48000 * 12, (float) std::pow (10.0, dbfs / 20.0)); };

    // Five cases: the stereo demo, a clipped stereo render whose second channel is 0.9 of the
    // first, wandering stereo noise at 44.1 kHz, mono noise at 96 kHz scaled by 0.3, and six
    // channels of tones, the fourth at 60 Hz and -20 dBFS.
    const juce::File files[] {
        audiofiles::Write (file ("demo.wav"), wav, 48000.0, { demoLeft, demoRight }),
        audiofiles::Write (file ("clipped.wav"), wav, 44100.0,
                           { ClippedRender (44100.0, 10), Scaled (ClippedRender (44100.0, 10), 0.9) }),
        audiofiles::Write (file ("wandering.wav"), wav, 44100.0,
                           { WanderingNoise (44100.0, 40, 1u), WanderingNoise (44100.0, 40, 2u) }),
        audiofiles::Write (file ("mono96k.wav"), wav, 96000.0,
                           { Scaled (WanderingNoise (96000.0, 20, 3u), 0.3) }),
        audiofiles::Write (file ("surround.wav"), wav, 48000.0,
                           { tone (1000, -28), tone (1000, -28), tone (1000, -24), tone (60, -20),
                             tone (1000, -30), tone (1000, -30) }),
    };

    for (const auto& f : files)
    {
        const auto ours = FromTheTool (f);
        const auto theirs = FromFfmpeg (f);
        const auto name = f.getFileName();

        // Both sets of figures are printed even when every check passes, so the size of each
        // difference can be read.
        std::cout << name << ": I " << ours.integrated << " / " << theirs.integrated << " LUFS, LRA "
                  << ours.range << " / " << theirs.range << " LU, max M " << ours.maxMomentary << " / "
                  << theirs.maxMomentary << ", max S " << ours.maxShortTerm << " / " << theirs.maxShortTerm
                  << ", sample peak " << ours.samplePeak << " / " << theirs.samplePeak << ", true peak "
                  << ours.truePeak << " / " << theirs.truePeak << " (ours / ffmpeg)\n";

        EXPECT_NEAR (ours.integrated, theirs.integrated, 0.1) << name;
        EXPECT_NEAR (ours.maxMomentary, theirs.maxMomentary, 0.1) << name;
        EXPECT_NEAR (ours.maxShortTerm, theirs.maxShortTerm, 0.1) << name;
        EXPECT_NEAR (ours.samplePeak, theirs.samplePeak, 0.2) << name;
        EXPECT_NEAR (ours.truePeak, theirs.truePeak, 0.2) << name;
        EXPECT_NEAR (ours.range, theirs.range, 0.1) << name;
    }
}
} // namespace
