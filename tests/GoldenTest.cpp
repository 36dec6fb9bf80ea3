// Everything the plug-in measures, displays and outputs, recorded once and compared bit for bit:
// the demo signal and a hostile one through the processor in every mode, with transport jumps,
// stops, uneven block sizes and refreshes at a fixed cadence. Speed-ups must leave every digest
// unchanged. ZELTO_PRINT_GOLDEN=1 prints the table anew, for a deliberate change of behaviour.
// The tempo view's levels were last recorded when its analysis moved to a transform of only the
// bins it draws, which differs from the whole transform by rounding alone (see BpmTest); every
// other digest, and every painted pixel, stayed as it was. The meters and pixels of the long demo
// were recorded again when a held peak that falls onto a fading tail started to fall again in
// turn (the demo is long enough for the "Harsh" and "Sub" holds to end).

#include "DemoSignal.h"
#include "TestPlayHead.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
/** FNV-1a over the bit patterns of what is fed to it. */
class Digest
{
public:
    void Add (const void* data, size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < bytes; ++i)
            value = (value ^ p[i]) * 0x100000001b3ull;
    }

    template <typename T>
    void Add (const T& item)
    {
        static_assert (std::is_trivially_copyable_v<T>);
        Add (&item, sizeof (T));
    }

    std::uint64_t value = 0xcbf29ce484222325ull;
};

void AddMeter (Digest& d, const VuMeter& meter)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        d.Add (meter.meanSquare[ch].load());
        d.Add (meter.peakSinceRefresh[ch].load());
        d.Add (meter.rmsDisplay[ch]);
        d.Add (meter.peakDisplay[ch]);
        d.Add (meter.heldPeak[ch]);
        d.Add (meter.holdCount[ch]);
    }
    d.Add (meter.heldPeakDb);
}

template <typename View>
void AddView (Digest& d, const View& view)
{
    d.Add (view.levels);
    for (const auto& point : view.peakMemory)
    {
        d.Add (point.slotValues);
        d.Add (point.slotCountdowns);
        d.Add (point.peak);
    }
}

void AddHistogram (Digest& d, const AmplitudeHistogram& histogram)
{
    for (const auto& bin : histogram.bins)
        d.Add (bin.load());
    for (const auto& point : histogram.peakMemory)
    {
        d.Add (point.slotValues);
        d.Add (point.slotCountdowns);
        d.Add (point.peak);
    }
}

/** Full-scale steps, NaN, infinities, values beyond the limits, denormals and signed zeros. */
juce::AudioBuffer<float> HostileSignal (double rate, int length)
{
    juce::AudioBuffer<float> audio (2, length);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int segment = (int) (rate / 8.0);

    for (int i = 0; i < length; ++i)
    {
        const int phase = i % segment;
        const float sine = (float) std::sin (6.283185307179586 * 997.0 * i / rate);
        float left = 0.0f, right = 0.0f;

        switch ((i / segment) % 8)
        {
            case 0:
                break;
            case 1:
                left = right = (phase / 100) % 2 == 0 ? 1.0f : -1.0f;
                break;
            case 2:
                left = phase % 7 == 0 ? nan : sine, right = sine;
                break;
            case 3:
                left = phase == 10 ? inf : sine * 0.5f, right = phase == 20 ? -inf : -sine;
                break;
            case 4:
                left = phase % 2 == 0 ? -35.0f : 25.0f, right = phase % 3 == 0 ? 1.0e30f : -1.0e30f;
                break;
            case 5:
                left = 1.0e-40f, right = -1.0e-41f;
                break;
            case 6:
                left = -0.0f, right = phase % 1000 == 0 ? 1.0f : -0.0f;
                break;
            default:
                left = sine * 0.001f, right = nan;
                break;
        }

        audio.setSample (0, i, left);
        audio.setSample (1, i, right);
    }

    return audio;
}

struct Digests
{
    std::uint64_t output, meters, view, histogram, pixels;
};

/** Plays the audio through a processor in one mode, as a host and a display would. */
Digests Play (const juce::AudioBuffer<float>& audio, double rate, int mode)
{
    OrvantaZeltoMeterAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (rate, 512);
    processor.prepareToPlay (rate, 512);
    std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> editor (
        dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
    editor->setSize (700, 450);

    auto& engine = processor.engine;
    if (engine.modeButtons[mode].isEnabled())
        engine.buttonClicked (&engine.modeButtons[mode]);

    Digest output, meters, view, histogram;
    static constexpr int blockSizes[] = { 512, 64, 1000, 1, 333, 4096, 17 };
    const int length = audio.getNumSamples();
    const int refreshPeriod = (int) (rate / 60.0);
    std::int64_t clock = 1000000000;
    int sinceRefresh = 0;
    double seconds = 0.0;
    juce::MidiBuffer midi;

    for (int start = 0, block = 0; start < length; ++block)
    {
        const int count = std::min (blockSizes[block % 7], length - start);
        juce::AudioBuffer<float> buffer (2, count);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, audio, ch, start, count);

        // Plays on, jumps now and then, and stops for a while.
        seconds += block % 173 == 172 ? 30.0 : count / rate;
        playHead.seconds = seconds;
        playHead.playing = block % 600 < 520;
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            output.Add (buffer.getReadPointer (ch), sizeof (float) * (size_t) count);

        start += count;
        sinceRefresh += count;

        if (sinceRefresh >= refreshPeriod)
        {
            sinceRefresh -= refreshPeriod;
            clock += 16666667;
            editor->Refresh (clock);
            AddMeter (meters, engine.mainMeter);
            AddMeter (meters, engine.harshMeter);
            AddMeter (meters, engine.subMeter);
            AddHistogram (histogram, engine.amplitudeHistogram);

            if (mode == 3)
                AddView (view, engine.sideSpectrum);
            else if (mode == 5)
                AddView (view, engine.bpmCountView);
            else if (mode != 4)
                AddView (view, engine.midSpectrum);
        }
    }

    juce::Image image (juce::Image::ARGB, 700, 450, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
    }
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    Digest picture;
    for (int y = 0; y < image.getHeight(); ++y)
        picture.Add (pixels.getLinePointer (y), (size_t) (image.getWidth() * pixels.pixelStride));

    processor.editorBeingDeleted (editor.get());
    return { output.value, meters.value, view.value, histogram.value, picture.value };
}

struct Golden
{
    const char* signal;
    int rate;
    int mode;
    Digests digests;
};

// clang-format off
const Golden golden[] {
#include "GoldenTable.inc"
};
// clang-format on

juce::AudioBuffer<float> Signal (const juce::String& name, double rate)
{
    if (name == "demo")
        return DemoSignal::Render (rate);

    if (name == "demo-short")
    {
        auto audio = DemoSignal::Render (rate);
        audio.setSize (2, (int) (rate * 3.0), true);
        return audio;
    }

    return HostileSignal (rate, (int) (rate * 4.0));
}

TEST (Golden, EveryModeMeasuresDisplaysAndPassesAsRecorded)
{
    const bool print = juce::SystemStats::getEnvironmentVariable ("ZELTO_PRINT_GOLDEN", {}).isNotEmpty();
    const std::pair<const char*, int> runs[] {
        { "demo", 48000 }, { "hostile", 48000 }, { "demo-short", 192000 }, { "demo-short", 44100 }
    };
    size_t row = 0;

    for (const auto& [signal, rate] : runs)
    {
        const auto audio = Signal (signal, rate);

        for (int mode = 0; mode < ZeltoMeter::numModes; ++mode, ++row)
        {
            const auto d = Play (audio, rate, mode);

            if (print)
            {
                std::printf ("    { \"%s\", %d, %d, { 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull, 0x%016" PRIx64
                             "ull, 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull } },\n",
                             signal, rate, mode, d.output, d.meters, d.view, d.histogram, d.pixels);
                continue;
            }

            ASSERT_LT (row, std::size (golden)) << "the table has fewer rows than the runs";
            const auto& g = golden[row];
            const auto where =
                std::string (signal) + " at " + std::to_string (rate) + " Hz, mode " + std::to_string (mode);
            ASSERT_STREQ (g.signal, signal);
            ASSERT_EQ (g.rate, rate);
            ASSERT_EQ (g.mode, mode);
            EXPECT_EQ (d.output, g.digests.output) << "output samples, " << where;
            EXPECT_EQ (d.meters, g.digests.meters) << "meters, " << where;
            EXPECT_EQ (d.view, g.digests.view) << "view levels and peaks, " << where;
            EXPECT_EQ (d.histogram, g.digests.histogram) << "histogram, " << where;
            EXPECT_EQ (d.pixels, g.digests.pixels) << "painted editor, " << where;
        }
    }

    if (! print)
    {
        EXPECT_EQ (row, std::size (golden)) << "the table has more rows than the runs";
    }
}
} // namespace
