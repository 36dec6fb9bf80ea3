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

/** What the three meters show at the end of a run: per meter the RMS, peak and held bars of both
    channels, then the held peak's readout in dB. */
constexpr int valuesPerMeter = 7;
constexpr int meterValues = 3 * valuesPerMeter;

template <typename Fn>
void ForEachMeter (ZeltoMeter& engine, Fn&& fn)
{
    int index = 0;
    for (auto* meter : { &engine.mainMeter, &engine.harshMeter, &engine.subMeter })
        fn (*meter, index++ * valuesPerMeter);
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

    std::vector<float> Meters()
    {
        std::vector<float> values ((size_t) meterValues);
        ForEachMeter (processor.engine,
                      [&values] (const VuMeter& m, int at)
                      {
                          for (int ch = 0; ch < 2; ++ch)
                          {
                              values[(size_t) (at + ch)] = m.rmsDisplay[ch];
                              values[(size_t) (at + 2 + ch)] = m.peakDisplay[ch];
                              values[(size_t) (at + 4 + ch)] = m.heldPeak[ch];
                          }
                          values[(size_t) (at + 6)] = m.heldPeakDb;
                      });
        return values;
    }

    /** Puts the given values on the meters, as if they had measured them. */
    void ShowMeters (const std::vector<float>& values)
    {
        ForEachMeter (processor.engine,
                      [&values] (VuMeter& m, int at)
                      {
                          for (int ch = 0; ch < 2; ++ch)
                          {
                              m.rmsDisplay[ch] = values[(size_t) (at + ch)];
                              m.peakDisplay[ch] = values[(size_t) (at + 2 + ch)];
                              m.heldPeak[ch] = values[(size_t) (at + 4 + ch)];
                          }
                          m.heldPeakDb = values[(size_t) (at + 6)];
                      });
    }

    /** How far apart two sets of meter values draw the bars, in device pixels: a bar's value
        times the meter's inner height and its scale is the bar's height. */
    float MeterDrift (const std::vector<float>& a, const std::vector<float>& b)
    {
        float worst = 0.0f;
        ForEachMeter (processor.engine,
                      [&] (const VuMeter& m, int at)
                      {
                          const float pixelsPerUnit =
                              (float) (m.getHeight() - 2) * m.topScale.load (std::memory_order_relaxed);
                          for (int i = at; i < at + 6; ++i)
                              worst =
                                  std::max (worst, std::abs (a[(size_t) i] - b[(size_t) i]) * pixelsPerUnit);
                      });
        return worst;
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

/** The reference's meter values at the end of a run, as bits (see GoldenRun::Meters). */
struct GoldenMeters
{
    const char* signal;
    int rate;
    int mode;
    std::uint32_t bits[meterValues];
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

std::vector<float> ReferenceMeters (const GoldenMeters& g)
{
    std::vector<float> values;
    for (const auto bits : g.bits)
        values.push_back (FromBits (bits));
    return values;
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
// pixelTolerance levels at most. Output and histogram involve no transform and match everywhere.
#if JUCE_LINUX && (defined(__x86_64__) || defined(_M_X64))
constexpr bool referencePlatform = true;
#else
constexpr bool referencePlatform = false;
#endif

// The meters' display values pass through the C library's pow and log10. Every Linux system has
// the same library, so they match bit for bit there; another system's library may round their
// last bits otherwise, and there the meters' bars must lie within drawnTolerance of the
// reference's and their readouts must read the same.
// Text is drawn from the outlines the system's font engine gives: FreeType's on Linux, GDI's on
// Windows, which differ slightly, so there the pictures are compared with the reference's with
// the allowance for glyphs below (textAllowance).
#if JUCE_LINUX
constexpr bool sameMathsAndFonts = true;
#else
constexpr bool sameMathsAndFonts = false;
#endif

constexpr float drawnTolerance = 1.0f / 8.0f;

// A curve's edge that moves by d device pixels changes the share of an edge pixel it covers by d
// at most, so that pixel's colour by d times the largest contrast a curve's edge has: the level
// curve's green (0x90) over the black field, 144 levels, which gives 18 levels at d = 1/8; the
// rasteriser's coverage steps of 1/256 and its rounding add one level.
constexpr int pixelTolerance = 19;

// Another font engine's glyphs sit in the same places but their edges and strokes fall a little
// differently on the pixels: measured against FreeType's, GDI's strokes come out up to 49 levels
// heavier. A pixel further than pixelTolerance from the reference's is still a glyph's if it lies
// within the range of the reference's 3 x 3 neighbourhood widened by a quarter of full scale, and
// the other way round. The dimmest label stands 160 levels above its background, so a glyph cannot
// appear, vanish or change colour within the allowance.
constexpr int textAllowance = 64;

/** How a picture compares with the reference's picture under the glyph allowance. */
struct Comparison
{
    int worstLevel = 0; ///< the largest difference of any colour channel
    int differing = 0; ///< pixels that differ at all
    int glyphEdges = 0; ///< pixels beyond pixelTolerance that the glyph allowance accepts
    int failing = 0; ///< pixels beyond both
};

/** Whether every channel of pixel (x, y) of a lies within the range of b's 3 x 3 neighbourhood
    around it, widened by the allowance. */
bool WithinNeighbourhood (const juce::Image::BitmapData& a, const juce::Image::BitmapData& b, int x, int y)
{
    const auto* pixel = a.getPixelPointer (x, y);

    for (int c = 0; c < 3; ++c)
    {
        int low = 255, high = 0;
        for (int yy = std::max (0, y - 1); yy <= std::min (b.height - 1, y + 1); ++yy)
            for (int xx = std::max (0, x - 1); xx <= std::min (b.width - 1, x + 1); ++xx)
            {
                const int v = b.getPixelPointer (xx, yy)[c];
                low = std::min (low, v);
                high = std::max (high, v);
            }

        if (pixel[c] < low - textAllowance || pixel[c] > high + textAllowance)
            return false;
    }

    return true;
}

Comparison CompareWithGlyphAllowance (const juce::Image& picture, const juce::Image& reference)
{
    const juce::Image::BitmapData a (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (reference, juce::Image::BitmapData::readOnly);
    Comparison result;

    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            int level = 0;
            for (int c = 0; c < 3; ++c)
                level = std::max (
                    level, std::abs ((int) a.getPixelPointer (x, y)[c] - (int) b.getPixelPointer (x, y)[c]));

            result.worstLevel = std::max (result.worstLevel, level);
            result.differing += level > 0 ? 1 : 0;

            if (level <= pixelTolerance)
                continue;

            if (WithinNeighbourhood (a, b, x, y) && WithinNeighbourhood (b, a, x, y))
                ++result.glyphEdges;
            else
                ++result.failing;
        }

    return result;
}

/** The reference's pictures, painted from its recorded values, for the brief runs at 48 kHz. */
juce::File ReferencePicture (const char* signal, int rate, int mode)
{
    return juce::File (ZELTO_GOLDEN_PICTURES)
        .getChildFile (juce::String (signal) + "-" + juce::String (rate) + "-" + juce::String (mode)
                       + ".png");
}

bool HasReferencePicture (const char* signal, int rate)
{
    return juce::String (signal) == "demo-short" && rate == 48000;
}

juce::Image ReadPicture (const juce::File& file)
{
    auto image = juce::ImageFileFormat::loadFrom (file);
    return image.isValid() ? image.convertedToFormat (juce::Image::ARGB) : image;
}

std::string Readout (float dB) { return juce::String::formatted ("%+.2f dB", (double) dB).toStdString(); }

/** Writes the tables and the reference's pictures into a folder, from this platform's runs. */
class TablePrinter
{
public:
    void Add (const char* signal, int rate, int mode, const Digests& d, const ViewValues& view,
              const std::vector<float>& meters)
    {
        table << juce::String::formatted (
            "    { \"%s\", %d, %d, { 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull, 0x%016" PRIx64
            "ull, 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull } },\n",
            signal, rate, mode, d.output, d.meters, d.view, d.histogram, d.pixels);

        meterRows.add (juce::String::formatted ("    { \"%s\", %d, %d, {", signal, rate, mode)
                       + Hex (meters, 4) + " } },");

        if (view.levels.empty())
            return;

        const auto name = "view" + juce::String (rows.size());
        arrays << "const std::uint32_t " << name << "[] {";
        std::vector<float> values (view.levels);
        values.insert (values.end(), view.peaks.begin(), view.peaks.end());
        arrays << Hex (values, 12) << "\n};\n";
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
                                            + rows.joinIntoString ("\n")
                                            + "\n};\n\nconst GoldenMeters goldenMeters[] {\n"
                                            + meterRows.joinIntoString ("\n") + "\n};\n// clang-format on\n",
                                        false, false, "\n");
    }

    static bool WritePicture (const juce::File& folder, const char* signal, int rate, int mode,
                              const juce::Image& picture)
    {
        const auto file =
            folder.getChildFile ("golden").getChildFile (ReferencePicture (signal, rate, mode).getFileName());
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out);
    }

private:
    static juce::String Hex (const std::vector<float>& values, int perLine)
    {
        juce::String text;
        int column = 0;
        for (const float value : values)
            text << (column++ % perLine == 0 ? "\n    " : " ")
                 << (Bits (value) == 0 ? juce::String ("0,")
                                       : juce::String::formatted ("0x%" PRIx32 ",", Bits (value)));
        return text;
    }

    juce::MemoryOutputStream table, arrays;
    juce::StringArray rows, meterRows;
};

/** The meters against the reference's: the same bits where the maths library is the same, else
    bars within drawnTolerance and the same readouts. */
void CheckMeters (GoldenRun& run, const Digests& d, const Golden& g, const std::string& where)
{
    if (sameMathsAndFonts)
    {
        EXPECT_EQ (d.meters, g.digests.meters) << "meters, " << where;
        return;
    }

    const auto* reference =
        Find (std::begin (goldenMeters), std::end (goldenMeters), g.signal, g.rate, g.mode);
    ASSERT_NE (reference, nullptr) << "no meter values recorded for " << where;
    const auto expected = ReferenceMeters (*reference);
    const auto meters = run.Meters();
    const float drift = run.MeterDrift (meters, expected);
    std::printf ("%s: meters within %.6f px of the reference's\n", where.c_str(), (double) drift);
    EXPECT_LE (drift, drawnTolerance) << "meter bars, " << where;

    for (int at = valuesPerMeter - 1; at < meterValues; at += valuesPerMeter)
        EXPECT_EQ (Readout (meters[(size_t) at]), Readout (expected[(size_t) at]))
            << "held peak readout, " << where;
}

/** The picture the reference's values paint here against the reference's own picture. */
void CheckReferencePicture (const juce::Image& referencePicture, const Golden& g, const std::string& where)
{
    if (sameMathsAndFonts)
    {
        EXPECT_EQ (PixelDigest (referencePicture), g.digests.pixels)
            << "the reference's values paint other pixels here, " << where;

        if (HasReferencePicture (g.signal, g.rate))
        {
            EXPECT_EQ (PixelDigest (ReadPicture (ReferencePicture (g.signal, g.rate, g.mode))),
                       g.digests.pixels)
                << "the committed picture is not the recorded one, " << where;
        }
        return;
    }

    if (! HasReferencePicture (g.signal, g.rate))
        return;

    const auto recorded = ReadPicture (ReferencePicture (g.signal, g.rate, g.mode));
    ASSERT_TRUE (recorded.isValid()) << "no reference picture for " << where;
    const auto c = CompareWithGlyphAllowance (referencePicture, recorded);
    std::printf ("%s: against the reference's picture, pixels within %d levels, %d differ, %d of them "
                 "glyph edges beyond %d levels, %d beyond the allowance\n",
                 where.c_str(), c.worstLevel, c.differing, c.glyphEdges, pixelTolerance, c.failing);
    EXPECT_EQ (c.failing, 0) << "the reference's values paint other pixels here, " << where;
}

TEST (Golden, EveryModeMeasuresDisplaysAndPassesAsRecorded)
{
    const auto printFolder = juce::SystemStats::getEnvironmentVariable ("ZELTO_PRINT_GOLDEN", {});
    const bool print = printFolder.isNotEmpty();
    ASSERT_TRUE (! print || referencePlatform) << "the tables are recorded on the reference platform only";
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (printFolder);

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
                printer.Add (signal, rate, mode, d, view, run.Meters());
                if (HasReferencePicture (signal, rate))
                {
                    EXPECT_TRUE (TablePrinter::WritePicture (folder, signal, rate, mode, picture));
                }
                continue;
            }

            const auto where =
                std::string (signal) + " at " + std::to_string (rate) + " Hz, mode " + std::to_string (mode);
            const auto* g = Find (std::begin (golden), std::end (golden), signal, rate, mode);
            ASSERT_NE (g, nullptr) << "no digests recorded for " << where;
            EXPECT_EQ (d.output, g->digests.output) << "output samples, " << where;
            EXPECT_EQ (d.histogram, g->digests.histogram) << "histogram, " << where;
            CheckMeters (run, d, *g, where);

            const auto* reference =
                Find (std::begin (goldenViews), std::end (goldenViews), signal, rate, mode);
            ASSERT_EQ (reference != nullptr, ! view.levels.empty()) << "view values recorded for " << where;

            if (referencePlatform)
            {
                EXPECT_EQ (d.view, g->digests.view) << "view levels and peaks, " << where;
                EXPECT_EQ (d.pixels, g->digests.pixels) << "painted editor, " << where;

                if (reference != nullptr)
                {
                    const auto expected = ReferenceValues (*reference);
                    EXPECT_TRUE (view.levels == expected.levels && view.peaks == expected.peaks)
                        << "the recorded view values are not this run's, " << where;
                }
                CheckReferencePicture (picture, *g, where);
                continue;
            }

            // The reference's values, meters and view, painted here: the picture the reference
            // showed, which this platform's own may differ from by pixelTolerance.
            if (reference != nullptr)
            {
                const auto expected = ReferenceValues (*reference);
                ASSERT_EQ (view.levels.size(), expected.levels.size()) << where;
                run.Show (expected);

                // A level of 1 spans the view's inner height, so a level's error times that
                // height is the drawn error in device pixels.
                float worst = 0.0f;
                for (size_t i = 0; i < view.levels.size(); ++i)
                    worst = std::max ({ worst, std::abs (view.levels[i] - expected.levels[i]),
                                        std::abs (view.peaks[i] - expected.peaks[i]) },
                                      std::less<float>());
                const float worstPixels = worst * run.InnerHeight();
                std::printf ("%s: drawn values within %.6f px of the reference's\n", where.c_str(),
                             (double) worstPixels);
                EXPECT_LE (worstPixels, drawnTolerance) << "view values, " << where;
            }
            else
            {
                EXPECT_EQ (d.view, g->digests.view) << "histogram view, " << where;
            }

            if (const auto* meters =
                    Find (std::begin (goldenMeters), std::end (goldenMeters), signal, rate, mode))
                run.ShowMeters (ReferenceMeters (*meters));

            const auto referencePicture = run.Paint();
            const int worstLevel = LargestPixelDifference (picture, referencePicture);
            std::printf ("%s: painted within %d level%s of the reference's values, %d of %d pixels differ\n",
                         where.c_str(), worstLevel, worstLevel == 1 ? "" : "s",
                         DifferingPixels (picture, referencePicture),
                         picture.getWidth() * picture.getHeight());
            EXPECT_LE (worstLevel, pixelTolerance) << "painted editor, " << where;
            CheckReferencePicture (referencePicture, *g, where);
        }
    }

    if (print)
    {
        ASSERT_FALSE (brief) << "the tables hold every run";
        EXPECT_TRUE (printer.Write (folder));
    }
    else if (! brief)
    {
        EXPECT_EQ (rowsRun, std::size (golden)) << "the table has rows no run checks";
    }
}
} // namespace
