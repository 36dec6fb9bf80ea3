// Everything the plug-in measures, displays and outputs, recorded once and compared bit for bit:
// the demo signal and a hostile one through the processor in every mode, with transport jumps,
// stops, uneven block sizes and refreshes at a fixed cadence. Speed-ups must leave every digest
// unchanged. For a deliberate change of behaviour, ZELTO_PRINT_GOLDEN=FOLDER writes both tables
// (the digests, and the views' values at the end of each run) anew into FOLDER.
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

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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

/** What a view shows at the end of a run: its levels and held peaks. */
struct ViewValues
{
    std::vector<float> levels, peaks;
};

/** Calls fn with the view the mode draws; false for the histogram, whose values are measured
    exactly everywhere. */
template <typename Fn>
bool WithFrameView (ZeltoMeter& engine, int mode, Fn&& fn)
{
    switch (mode)
    {
        case 3:
            fn (engine.sideSpectrum);
            return true;
        case 4:
            return false;
        case 5:
            fn (engine.bpmCountView);
            return true;
        default:
            fn (engine.midSpectrum);
            return true;
    }
}

std::uint64_t PixelDigest (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    Digest picture;
    for (int y = 0; y < image.getHeight(); ++y)
        picture.Add (pixels.getLinePointer (y), (size_t) (image.getWidth() * pixels.pixelStride));
    return picture.value;
}

/** A processor and its 700×450 editor in one mode, played as a host and a display would. */
class GoldenRun
{
public:
    GoldenRun (double rateToUse, int modeToUse)
        : rate (rateToUse)
        , mode (modeToUse)
    {
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (rate, 512);
        processor.prepareToPlay (rate, 512);
        editor.reset (dynamic_cast<OrvantaZeltoMeterAudioProcessorEditor*> (processor.createEditor()));
        editor->setSize (700, 450);

        auto& engine = processor.engine;
        if (engine.modeButtons[mode].isEnabled())
            engine.buttonClicked (&engine.modeButtons[mode]);
    }

    ~GoldenRun() { processor.editorBeingDeleted (editor.get()); }

    /** Digests of the output, the meters, the view and the histogram after every refresh. */
    Digests Play (const juce::AudioBuffer<float>& audio)
    {
        auto& engine = processor.engine;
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
                WithFrameView (engine, mode, [&view] (const auto& v) { AddView (view, v); });
            }
        }

        return { output.value, meters.value, view.value, histogram.value, 0 };
    }

    juce::Image Paint()
    {
        juce::Image image (juce::Image::ARGB, 700, 450, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        return image;
    }

    ViewValues View()
    {
        ViewValues values;
        WithFrameView (processor.engine, mode,
                       [&values] (const auto& v)
                       {
                           for (int i = 0; i < v.numPoints; ++i)
                           {
                               values.levels.push_back (v.levels[i]);
                               values.peaks.push_back (v.peakMemory[i].peak);
                           }
                       });
        return values;
    }

    /** Puts the given values on the view, as if it had computed them. */
    void Show (const ViewValues& values)
    {
        WithFrameView (processor.engine, mode,
                       [&values] (auto& v)
                       {
                           for (int i = 0; i < v.numPoints; ++i)
                           {
                               v.levels[i] = values.levels[(size_t) i];
                               v.peakMemory[i].peak = values.peaks[(size_t) i];
                           }
                       });
    }

    /** The view's drawing height in device pixels: a level of 1 spans it. */
    float InnerHeight() { return (float) (processor.engine.midSpectrum.getHeight() - 2); }

private:
    const double rate;
    const int mode;
    OrvantaZeltoMeterAudioProcessor processor;
    TestPlayHead playHead;
    std::unique_ptr<OrvantaZeltoMeterAudioProcessorEditor> editor;
};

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

/** The reference's view values at the end of a run, as bits: numPoints levels, then as many held
    peaks. */
struct GoldenView
{
    const char* signal;
    int rate;
    int mode;
    int numPoints;
    const std::uint32_t* bits;
};

#include "GoldenViews.inc"

float FromBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

std::uint32_t Bits (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

ViewValues ReferenceValues (const GoldenView& g)
{
    ViewValues values;
    for (int i = 0; i < g.numPoints; ++i)
    {
        values.levels.push_back (FromBits (g.bits[i]));
        values.peaks.push_back (FromBits (g.bits[g.numPoints + i]));
    }
    return values;
}

template <typename Row>
const Row* Find (const Row* begin, const Row* end, const char* signal, int rate, int mode)
{
    for (auto* row = begin; row != end; ++row)
        if (std::strcmp (row->signal, signal) == 0 && row->rate == rate && row->mode == mode)
            return row;
    return nullptr;
}

/** The largest difference of any colour channel between two pictures of one size. */
int LargestPixelDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int i = 0; i < a.getWidth() * pa.pixelStride; ++i)
            largest = std::max (largest,
                                std::abs ((int) pa.getLinePointer (y)[i] - (int) pb.getLinePointer (y)[i]));
    return largest;
}

/** How many pixels of two pictures of one size differ at all. */
int DifferingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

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

// The reference is x86-64 Linux, where the tables were recorded and every digest must match. On
// other processors the transforms' last bits may differ (another platform's FFT kernels). The
// rounding error of a transform is a share of its largest bins, so the quietest bins, whose levels
// come from the smallest magnitudes, carry it most, and the decibel scale enlarges it there: over
// the whole demo the High zoom's quiet bins move by a tenth of a pixel. The views' values must lie
// within an eighth of a device pixel of the reference's (drawnTolerance), a shift no one can see
// in a curve redrawn 60 times a second; the reference's values must paint the recorded pixels
// exactly, and the picture painted from this platform's values may differ from that one by
// pixelTolerance levels at most. Output, meters and histogram involve no transform and match
// everywhere.
#if JUCE_LINUX && (defined(__x86_64__) || defined(_M_X64))
constexpr bool referencePlatform = true;
#else
constexpr bool referencePlatform = false;
#endif

constexpr float drawnTolerance = 1.0f / 8.0f;

// A curve's edge that moves by d device pixels changes the share of an edge pixel it covers by d
// at most, so that pixel's colour by d times the largest contrast a curve's edge has: the level
// curve's green (0x90) over the black field, 144 levels, which gives 18 levels at d = 1/8; the
// rasteriser's coverage steps of 1/256 and its rounding add one level.
constexpr int pixelTolerance = 19;

/** Writes the two tables into a folder, from this platform's runs. */
class TablePrinter
{
public:
    void Add (const char* signal, int rate, int mode, const Digests& d, const ViewValues& view)
    {
        table << juce::String::formatted (
            "    { \"%s\", %d, %d, { 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull, 0x%016" PRIx64
            "ull, 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull } },\n",
            signal, rate, mode, d.output, d.meters, d.view, d.histogram, d.pixels);

        if (view.levels.empty())
            return;

        const auto name = "view" + juce::String (rows.size());
        arrays << "const std::uint32_t " << name << "[] {";
        int column = 0;
        for (const auto* values : { &view.levels, &view.peaks })
            for (const float value : *values)
                arrays << (column++ % 12 == 0 ? "\n    " : " ")
                       << (Bits (value) == 0 ? juce::String ("0,")
                                             : juce::String::formatted ("0x%" PRIx32 ",", Bits (value)));
        arrays << "\n};\n";
        rows.add (juce::String::formatted ("    { \"%s\", %d, %d, %d, ", signal, rate, mode,
                                           (int) view.levels.size())
                  + name + " },");
    }

    bool Write (const juce::File& folder) const
    {
        const juce::String header =
            "// Written by the golden test's print mode (ZELTO_PRINT_GOLDEN) on the reference platform.\n";
        return folder.getChildFile ("GoldenTable.inc")
                   .replaceWithText (header + table.toString(), false, false, "\n")
               && folder.getChildFile ("GoldenViews.inc")
                      .replaceWithText (header + "// clang-format off\n" + arrays.toString()
                                            + "const GoldenView goldenViews[] {\n"
                                            + rows.joinIntoString ("\n") + "\n};\n// clang-format on\n",
                                        false, false, "\n");
    }

private:
    juce::MemoryOutputStream table, arrays;
    juce::StringArray rows;
};

TEST (Golden, EveryModeMeasuresDisplaysAndPassesAsRecorded)
{
    const auto printFolder = juce::SystemStats::getEnvironmentVariable ("ZELTO_PRINT_GOLDEN", {});
    const bool print = printFolder.isNotEmpty();
    ASSERT_TRUE (! print || referencePlatform) << "the tables are recorded on the reference platform only";

    // The brief runs (three seconds of the demo at three rates) suit an emulated processor.
    const bool brief = juce::SystemStats::getEnvironmentVariable ("ZELTO_GOLDEN_BRIEF", {}).isNotEmpty();
    struct Input
    {
        const char* signal;
        int rate;
        bool isBrief;
    };
    const Input inputs[] { { "demo", 48000, false },
                           { "hostile", 48000, false },
                           { "demo-short", 192000, true },
                           { "demo-short", 44100, true },
                           { "demo-short", 48000, true } };
    TablePrinter printer;
    size_t rowsRun = 0;

    for (const auto& [signal, rate, isBrief] : inputs)
    {
        if (brief && ! isBrief)
            continue;

        const auto audio = Signal (signal, rate);

        for (int mode = 0; mode < ZeltoMeter::numModes; ++mode, ++rowsRun)
        {
            GoldenRun run (rate, mode);
            auto d = run.Play (audio);
            const auto picture = run.Paint();
            d.pixels = PixelDigest (picture);
            const auto view = run.View();

            if (print)
            {
                printer.Add (signal, rate, mode, d, view);
                continue;
            }

            const auto where =
                std::string (signal) + " at " + std::to_string (rate) + " Hz, mode " + std::to_string (mode);
            const auto* g = Find (std::begin (golden), std::end (golden), signal, rate, mode);
            ASSERT_NE (g, nullptr) << "no digests recorded for " << where;
            EXPECT_EQ (d.output, g->digests.output) << "output samples, " << where;
            EXPECT_EQ (d.meters, g->digests.meters) << "meters, " << where;
            EXPECT_EQ (d.histogram, g->digests.histogram) << "histogram, " << where;

            const auto* reference =
                Find (std::begin (goldenViews), std::end (goldenViews), signal, rate, mode);
            ASSERT_EQ (reference != nullptr, ! view.levels.empty()) << "view values recorded for " << where;

            if (referencePlatform || reference == nullptr)
            {
                EXPECT_EQ (d.view, g->digests.view) << "view levels and peaks, " << where;
                EXPECT_EQ (d.pixels, g->digests.pixels) << "painted editor, " << where;

                if (reference != nullptr)
                {
                    const auto expected = ReferenceValues (*reference);
                    EXPECT_TRUE (view.levels == expected.levels && view.peaks == expected.peaks)
                        << "the recorded view values are not this run's, " << where;
                }
                continue;
            }

            // A level of 1 spans the view's inner height, so a level's error times that height is
            // the drawn error in device pixels.
            const auto expected = ReferenceValues (*reference);
            ASSERT_EQ (view.levels.size(), expected.levels.size()) << where;
            float worst = 0.0f;
            for (size_t i = 0; i < view.levels.size(); ++i)
                worst = std::max ({ worst, std::abs (view.levels[i] - expected.levels[i]),
                                    std::abs (view.peaks[i] - expected.peaks[i]) },
                                  std::less<float>());
            const float worstPixels = worst * run.InnerHeight();

            run.Show (expected);
            const auto referencePicture = run.Paint();
            const int worstLevel = LargestPixelDifference (picture, referencePicture);
            std::printf ("%s: drawn values within %.6f px of the reference's, pixels within %d level%s, "
                         "%d of %d pixels differ\n",
                         where.c_str(), (double) worstPixels, worstLevel, worstLevel == 1 ? "" : "s",
                         DifferingPixels (picture, referencePicture),
                         picture.getWidth() * picture.getHeight());

            EXPECT_LE (worstPixels, drawnTolerance) << "view values, " << where;
            EXPECT_EQ (PixelDigest (referencePicture), g->digests.pixels)
                << "the reference's values paint other pixels here, " << where;
            EXPECT_LE (worstLevel, pixelTolerance) << "painted editor, " << where;
        }
    }

    if (print)
    {
        ASSERT_FALSE (brief) << "the tables hold every run";
        EXPECT_TRUE (printer.Write (juce::File::getCurrentWorkingDirectory().getChildFile (printFolder)));
    }
    else if (! brief)
    {
        EXPECT_EQ (rowsRun, std::size (golden)) << "the table has rows no run checks";
    }
}
} // namespace
