#include "ZeltoMeter.h"

#include "maker/OrvantaSimd.h"

#include <algorithm>
#include <cmath>

ZeltoMeter::ZeltoMeter()
{
    modeButtons[analysisMode.load()].setEnabled (false);

    for (int i = 0; i < numModes; ++i)
        modeButtons[i].setButtonText (modeNames[i]);

    for (auto& button : modeButtons)
    {
        button.setVisible (true);
        addChildComponent (button);
        button.addListener (this);
    }
}

ZeltoMeter::~ZeltoMeter() = default;

int ZeltoMeter::RateClass (float sampleRate) noexcept
{
    int rateClass = 0;

    for (const float threshold : { 30000.0f, 60000.0f, 120000.0f, 240000.0f })
        if (sampleRate > threshold)
            ++rateClass;

    return rateClass;
}

void ZeltoMeter::Init (float sampleRate)
{
    const juce::ScopedLock guard (configurationLock);
    Configure (sampleRate);
}

ZeltoMeter::AudioThreadInit ZeltoMeter::InitFromAudioThread (float sampleRate) noexcept
{
    const juce::ScopedTryLock mid (midSpectrum.frameLock);
    const juce::ScopedTryLock side (sideSpectrum.frameLock);
    const juce::ScopedTryLock tempo (bpmCountView.frameLock);

    if (! mid.isLocked() || ! side.isLocked() || ! tempo.isLocked())
        return AudioThreadInit::busy;

    // New buffer sizes would mean allocating: that is left to a thread that may.
    const int rateClass = RateClass (sampleRate);
    const auto midShape = MidSpectrumShape (sampleRate, rateClass);

    if (! midSpectrum.ready || midSpectrum.fftOrder != midShape.order || ! sideSpectrum.ready
        || sideSpectrum.fftOrder != 11 + rateClass || ! bpmCountView.ready
        || bpmCountView.fftOrder != 18 + rateClass)
        return AudioThreadInit::needsNewBuffers;

    ConfigureFilters (sampleRate);
    sideSpectrum.ConfigureInPlace (sampleRate, 11 + rateClass, 20.0f, 20000.0f, 200);
    amplitudeHistogram.Configure (1200);
    bpmCountView.ConfigureInPlace (sampleRate, 18 + rateClass, 1.0f, 20.0f, 200);
    midSpectrum.ConfigureInPlace (sampleRate, midShape.order, midShape.lowest, midShape.highest, 200);
    return AudioThreadInit::done;
}

void ZeltoMeter::Configure (float sampleRate)
{
    ConfigureFilters (sampleRate);

    const int rateClass = RateClass (sampleRate);
    const auto midShape = MidSpectrumShape (sampleRate, rateClass);
    sideSpectrum.Configure (sampleRate, 11 + rateClass, 20.0f, 20000.0f, 200);
    amplitudeHistogram.Configure (1200);
    bpmCountView.Configure (sampleRate, 18 + rateClass, 1.0f, 20.0f, 200);
    midSpectrum.Configure (sampleRate, midShape.order, midShape.lowest, midShape.highest, 200);
}

void ZeltoMeter::ConfigureFilters (float sampleRate) noexcept
{
    // The largest float below 2^31 keeps the conversion defined for absurd rates.
    engineRate.store (sampleRate >= 100.0f ? (int) std::min (sampleRate, 2147483520.0f) : 96000);

    // A rate of zero, a negative one or NaN would turn the coefficients and weights into NaN,
    // which the filters would then carry for ever; such a rate designs for the fallback.
    const float designRate = std::isfinite (sampleRate) && sampleRate > 0.0f ? sampleRate : 96000.0f;

    subLowPass.Design (false, 2, 0.1, (double) designRate);
    harshHighPass.Design (true, 1, 632.0f, designRate);
    harshLowPass.Design (false, 1, 20000.0f, designRate);

    mainMeter.Configure (mainParameters, designRate);
    harshMeter.Configure (harshParameters, designRate);
    subMeter.Configure (subParameters, designRate);
}

ZeltoMeter::ViewShape ZeltoMeter::MidSpectrumShape (float sampleRate, int rateClass) const noexcept
{
    switch (analysisMode.load())
    {
        case 1:
            return { 13 + rateClass, 5.0f, 200.0f };
        case 2:
        {
            // The top of the band: from 1900 Hz at 96 kHz, scaled with the rate, to half the rate.
            const float lowest = 1900.0f * sampleRate / 96000.0f;
            return { 10 + rateClass, lowest < 1.0f ? 1.0f : lowest, sampleRate < 1.0f ? 1.0f : sampleRate };
        }
        default:
            return { 11 + rateClass, 20.0f, 20000.0f };
    }
}

void ZeltoMeter::HandOver (SpectrumView& view)
{
    if (! view.frameReady.load (std::memory_order_acquire))
        return;

    const juce::ScopedLock lock (view.frameLock);
    view.TakeFrame();
    view.drawNextFrameOfSpectrum();
}

// A reconfiguration on the audio thread leaves the views' peak slots to be emptied here, before
// anything reads them.
void ZeltoMeter::ApplyPeakResets()
{
    auto apply = [] (auto& view)
    {
        const juce::ScopedLock lock (view.frameLock);
        view.ApplyPeakReset();
    };

    apply (midSpectrum);
    apply (sideSpectrum);
    apply (bpmCountView);
}

void ZeltoMeter::SetViewBounds (juce::Rectangle<int> bounds)
{
    midSpectrum.setBounds (bounds);
    sideSpectrum.setBounds (bounds);
    amplitudeHistogram.setBounds (bounds);
    bpmCountView.setBounds (bounds);
}

void ZeltoMeter::Refresh()
{
    refreshParity ^= 1;
    ApplyPeakResets();
    mainMeter.Refresh();
    harshMeter.Refresh();
    subMeter.Refresh();

    // Only the stereo mode feeds the side view, so only then is a frame waiting there.
    HandOver (sideSpectrum);

    // The histogram decays and feeds its held maxima in every mode.
    amplitudeHistogram.Refresh();

    // The long transform of the low mode advances on every second refresh only; the tempo
    // analysis always does.
    if (refreshParity == 0 || analysisMode.load() != 1)
    {
        HandOver (midSpectrum);

        if (refreshParity == 0 && bpmCountView.frameReady.load (std::memory_order_acquire))
            bpmCountView.AnalyseFrame();
    }
}

void ZeltoMeter::PaintMeasurements (juce::Graphics& g)
{
    mainMeter.Paint (g);
    harshMeter.Paint (g);
    subMeter.Paint (g);

    switch (analysisMode.load())
    {
        case 0:
        case 1:
        case 2:
            midSpectrum.Paint (g);
            break;
        case 3:
            sideSpectrum.Paint (g);
            break;
        case 4:
            amplitudeHistogram.Draw (g);
            break;
        case 5:
            bpmCountView.Draw (g);
            break;
        default:
            break;
    }
}

juce::RectangleList<int> ZeltoMeter::OpaqueAreas()
{
    juce::RectangleList<int> areas;

    for (auto* meter : { &mainMeter, &harshMeter, &subMeter })
        if (meter->PaintsOpaque())
            areas.addWithoutMerging (meter->getBounds());

    const int mode = analysisMode.load();
    const bool viewDrawn = mode == 4 || (mode == 3 && sideSpectrum.ReadRange().drawable)
                           || (mode == 5 && bpmCountView.ReadRange().drawable)
                           || (mode >= 0 && mode <= 2 && midSpectrum.ReadRange().drawable);

    if (viewDrawn)
        areas.addWithoutMerging (amplitudeHistogram.getBounds());

    return areas;
}

void ZeltoMeter::buttonClicked (juce::Button* button)
{
    for (int i = 0; i < numModes; ++i)
    {
        if (button == &modeButtons[i])
        {
            modeButtons[i].setEnabled (false);
            analysisMode.store (i);
            Init ((float) engineRate.load());
        }
        else
        {
            modeButtons[i].setEnabled (true);
        }
    }
}

// MeasureBlock: the per-sample chain of MeasureSample over a block, with both channels side by
// side in SIMD lanes. Every operation is the one MeasureSample performs, in the same order and
// precision, so the results are the same bit for bit; only the loads and stores of the filter
// and meter states move out of the loop. The shapes of the engine's filters are fixed (one
// second-order section for the sub band, one first-order section for each harsh filter); any
// other shape, and any processor without SSE2, takes the per-sample path.

namespace
{
inline float Measurable (float x) noexcept { return std::isnan (x) ? 0.0f : x; }
} // namespace

#if ORVANTA_SSE2
namespace
{
/** A first-order section for a left/right pair in lanes 0 and 1. */
struct FirstOrderLanes
{
    explicit FirstOrderLanes (const OrvantaButterworth<float>& f)
        : gain (_mm_set1_ps (f.firstOrderGain))
        , pole (_mm_set1_ps (f.firstOrderPole))
        , input (_mm_setr_ps (f.firstOrderInput[0], f.firstOrderInput[1], 0.0f, 0.0f))
        , output (_mm_setr_ps (f.firstOrderOutput[0], f.firstOrderOutput[1], 0.0f, 0.0f))
    {
    }

    // y = pole * y' + (gain * x + gain * x'), the low-pass; the caller forms a high-pass as x - y.
    __m128 LowPass (__m128 x) noexcept
    {
        output = _mm_add_ps (_mm_mul_ps (pole, output),
                             _mm_add_ps (_mm_mul_ps (gain, x), _mm_mul_ps (gain, input)));
        input = x;
        return output;
    }

    void Store (OrvantaButterworth<float>& f) const noexcept
    {
        alignas (16) float in[4], out[4];
        _mm_store_ps (in, input);
        _mm_store_ps (out, output);
        f.firstOrderInput[0] = in[0];
        f.firstOrderInput[1] = in[1];
        f.firstOrderOutput[0] = out[0];
        f.firstOrderOutput[1] = out[1];
    }

    __m128 gain, pole, input, output;
};

/** Peak and mean-square accumulators of up to four meter channels in lanes. */
struct MeterLanes
{
    MeterLanes (const VuMeter& a, const VuMeter& b)
        : in (_mm_setr_ps (a.inputWeight.load(), a.inputWeight.load(), b.inputWeight.load(),
                           b.inputWeight.load()))
        , memory (_mm_setr_ps (a.memoryWeight.load(), a.memoryWeight.load(), b.memoryWeight.load(),
                               b.memoryWeight.load()))
        , peak (_mm_setr_ps (a.peakSinceRefresh[0].load(), a.peakSinceRefresh[1].load(),
                             b.peakSinceRefresh[0].load(), b.peakSinceRefresh[1].load()))
        , meanSquare (_mm_setr_ps (a.meanSquare[0].load(), a.meanSquare[1].load(), b.meanSquare[0].load(),
                                   b.meanSquare[1].load()))
    {
    }

    // |x| > peak keeps |x|; then memory * previous + in * (x * x).
    void Accumulate (__m128 x) noexcept
    {
        const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
        peak = _mm_max_ps (magnitude, peak);
        meanSquare = _mm_add_ps (_mm_mul_ps (memory, meanSquare), _mm_mul_ps (in, _mm_mul_ps (x, x)));
    }

    static void StoreChannel (VuMeter& meter, int channel, float peakValue, float meanSquareValue) noexcept
    {
        // Only a larger peak is stored, so a reset by the refresh is never overwritten with a
        // value it has already taken.
        if (peakValue > meter.peakSinceRefresh[channel].load (std::memory_order_relaxed))
            meter.peakSinceRefresh[channel].store (peakValue, std::memory_order_relaxed);

        meter.meanSquare[channel].store (meanSquareValue, std::memory_order_relaxed);
    }

    void Store (VuMeter& a, VuMeter* b) const noexcept
    {
        alignas (16) float p[4], m[4];
        _mm_store_ps (p, peak);
        _mm_store_ps (m, meanSquare);
        StoreChannel (a, 0, p[0], m[0]);
        StoreChannel (a, 1, p[1], m[1]);

        if (b != nullptr)
        {
            StoreChannel (*b, 0, p[2], m[2]);
            StoreChannel (*b, 1, p[3], m[3]);
        }
    }

    __m128 in, memory, peak, meanSquare;
};
} // namespace
#endif

void ZeltoMeter::MeasureBlock (const float* left, const float* right, int count) noexcept
{
    if (count <= 0)
        return;

#if ORVANTA_SSE2
    const bool fixedShapes = subLowPass.sectionCount == 1 && ! subLowPass.firstOrder
                             && harshHighPass.sectionCount == 0 && harshHighPass.firstOrder
                             && harshHighPass.highPass && harshLowPass.sectionCount == 0
                             && harshLowPass.firstOrder && ! harshLowPass.highPass;

    if (fixedShapes)
    {
        const int mode = analysisMode.load (std::memory_order_relaxed);

        if (mode == 4)
            MeasureLanes<true> (left, right, count, mode);
        else
            MeasureLanes<false> (left, right, count, mode);

        return;
    }
#endif

    for (int i = 0; i < count; ++i)
        MeasureSample (Measurable (left[i]), Measurable (right[i]));
}

#if ORVANTA_SSE2
template <bool WithHistogram>
void ZeltoMeter::MeasureLanes (const float* left, const float* right, int count, int mode) noexcept
{
    const bool lowPass = engineRate.load (std::memory_order_relaxed) >= 64000;

    const __m128d feedback1 = _mm_set1_pd (subLowPass.sectionFeedback1[0]);
    const __m128d feedback2 = _mm_set1_pd (subLowPass.sectionFeedback2[0]);
    const __m128d gain = _mm_set1_pd (subLowPass.sectionGain[0]);
    const __m128d b1Scale = _mm_set1_pd (subLowPass.b1Scale);
    __m128d delay1 = _mm_setr_pd (subLowPass.delay1Left[0], subLowPass.delay1Right[0]);
    __m128d delay2 = _mm_setr_pd (subLowPass.delay2Left[0], subLowPass.delay2Right[0]);
    __m128d newest = _mm_setr_pd (subLowPass.newestLeft[0], subLowPass.newestRight[0]);

    FirstOrderLanes harshHigh (harshHighPass);
    FirstOrderLanes harshLow (harshLowPass);
    MeterLanes mainAndHarsh (mainMeter, harshMeter);
    MeterLanes sub (subMeter, subMeter);

    auto measurePair = [&] (__m128 x)
    {
        // w = (f1 * d1 + f2 * d2) + x; y = g * ((w + b1 * d1) + d2), in double.
        const __m128d xd = _mm_cvtps_pd (x);
        newest = _mm_add_pd (_mm_add_pd (_mm_mul_pd (feedback1, delay1), _mm_mul_pd (feedback2, delay2)), xd);
        const __m128d y =
            _mm_mul_pd (gain, _mm_add_pd (_mm_add_pd (newest, _mm_mul_pd (b1Scale, delay1)), delay2));
        delay2 = delay1;
        delay1 = newest;
        sub.Accumulate (_mm_cvtpd_ps (y));

        __m128 harsh = _mm_sub_ps (x, harshHigh.LowPass (x));

        if (lowPass)
            harsh = harshLow.LowPass (harsh);

        mainAndHarsh.Accumulate (_mm_movelh_ps (x, harsh));
    };

    constexpr int chunk = 256;
    alignas (16) float signal[chunk];

    for (int done = 0; done < count; done += chunk)
    {
        const int n = std::min (chunk, count - done);
        const float* l = left + done;
        const float* r = right + done;
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            __m128 l4 = _mm_loadu_ps (l + i);
            __m128 r4 = _mm_loadu_ps (r + i);
            l4 = _mm_andnot_ps (_mm_cmpunord_ps (l4, l4), l4);
            r4 = _mm_andnot_ps (_mm_cmpunord_ps (r4, r4), r4);

            const __m128 pairs01 = _mm_unpacklo_ps (l4, r4);
            const __m128 pairs23 = _mm_unpackhi_ps (l4, r4);
            measurePair (pairs01);
            measurePair (_mm_movehl_ps (pairs01, pairs01));
            measurePair (pairs23);
            measurePair (_mm_movehl_ps (pairs23, pairs23));

            const __m128 mid = _mm_mul_ps (_mm_add_ps (l4, r4), _mm_set1_ps (0.5f));
            const __m128 value = mode == 3 ? _mm_sub_ps (l4, r4) : (mode == 5 ? _mm_mul_ps (mid, mid) : mid);
            _mm_store_ps (signal + i, value);

            // The histogram's lookups overlap the filters' recursions when they are done here.
            if constexpr (WithHistogram)
                for (int j = 0; j < 4; ++j)
                    amplitudeHistogram.Accumulate (signal[i + j]);
        }

        for (; i < n; ++i)
        {
            const float a = Measurable (l[i]);
            const float b = Measurable (r[i]);
            measurePair (_mm_setr_ps (a, b, 0.0f, 0.0f));
            const float mid = (a + b) * 0.5f;
            signal[i] = mode == 3 ? a - b : (mode == 5 ? mid * mid : mid);

            if constexpr (WithHistogram)
                amplitudeHistogram.Accumulate (signal[i]);
        }

        FeedView (mode, signal, n);
    }

    alignas (16) double d1[2], d2[2], w[2];
    _mm_store_pd (d1, delay1);
    _mm_store_pd (d2, delay2);
    _mm_store_pd (w, newest);
    subLowPass.delay1Left[0] = d1[0];
    subLowPass.delay1Right[0] = d1[1];
    subLowPass.delay2Left[0] = d2[0];
    subLowPass.delay2Right[0] = d2[1];
    subLowPass.newestLeft[0] = w[0];
    subLowPass.newestRight[0] = w[1];
    harshHigh.Store (harshHighPass);

    if (lowPass)
        harshLow.Store (harshLowPass);

    mainAndHarsh.Store (mainMeter, &harshMeter);
    sub.Store (subMeter, nullptr);
}
#endif

void ZeltoMeter::FeedView (int mode, const float* signal, int count) noexcept
{
    switch (mode)
    {
        case 0:
        case 1:
        case 2:
            midSpectrum.PushBlock (signal, count);
            break;
        case 3:
            sideSpectrum.PushBlock (signal, count);
            break;
        case 5:
            bpmCountView.PushBlock (signal, count);
            break;
        default:
            break;
    }
}
