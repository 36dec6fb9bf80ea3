/*
 * Runs the meter's per-sample work for a block of stereo samples in SIMD lanes, for one compile
 * target only. Measure loads the sub band's second-order low-pass, the harsh band's first-order
 * high- and low-pass and the main, harsh and sub meters' accumulators into vectors. It filters and
 * accumulates each left/right pair in lanes 0 and 1, then writes all state back at the end.
 * Alongside, it builds a mono signal per chunk and feeds it to the engine's view, and in mode 4
 * also to the amplitude histogram. The dispatcher returns false without touching anything unless
 * the filters have the fixed shapes these lanes implement and the lanes are available.
 */
#include "meter/MeterLanes.h"

#include "maker/OrvantaSimd.h"
#include "meter/ZeltoMeter.h"

#include <algorithm>
#include <cmath>

#undef HWY_TARGET_INCLUDE
// foreach_target includes this file again for each target; only ORVANTA_LANES_TARGET compiles the
// lanes code below.
#define HWY_TARGET_INCLUDE "meter/MeterLanes.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#if HWY_TARGET == ORVANTA_LANES_TARGET
HWY_BEFORE_NAMESPACE();
namespace MeterLanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

using Floats = hn::Full128<float>;
using FloatPair = hn::Full64<float>;
using Doubles = hn::Full128<double>;

// Zeroes NaN, as the vector path does with IfThenZeroElse, so a NaN sample never reaches the
// filter state or the meters.
inline float Measurable (float x) noexcept { return std::isnan (x) ? 0.0f : x; }

/** A left/right pair in lanes 0 and 1, the other lanes zero. */
hn::Vec<Floats> PairLanes (float left, float right) noexcept
{
    alignas (16) const float lanes[4] = { left, right, 0.0f, 0.0f };
    return hn::Load (Floats(), lanes);
}

/** A first-order section for a left/right pair in lanes 0 and 1. */
struct FirstOrderLanes
{
    explicit FirstOrderLanes (const OrvantaButterworth<float>& f)
        : gain (hn::Set (Floats(), f.firstOrderGain))
        , pole (hn::Set (Floats(), f.firstOrderPole))
        , input (PairLanes (f.firstOrderInput[0], f.firstOrderInput[1]))
        , output (PairLanes (f.firstOrderOutput[0], f.firstOrderOutput[1]))
    {
    }

    // y = pole * y' + (gain * x + gain * x'), the low-pass; the caller forms a high-pass as x - y.
    hn::Vec<Floats> LowPass (hn::Vec<Floats> x) noexcept
    {
        // Lanes 2 and 3 compute on whatever the caller passes there, but Store keeps only lanes 0
        // and 1.
        output = pole * output + (gain * x + gain * input);
        input = x;
        return output;
    }

    void Store (OrvantaButterworth<float>& f) const noexcept
    {
        alignas (16) float in[4], out[4];
        hn::Store (input, Floats(), in);
        hn::Store (output, Floats(), out);
        f.firstOrderInput[0] = in[0];
        f.firstOrderInput[1] = in[1];
        f.firstOrderOutput[0] = out[0];
        f.firstOrderOutput[1] = out[1];
    }

    hn::Vec<Floats> gain, pole, input, output;
};

/** Peak and mean-square accumulators of the meter channels in D's lanes: a's left and right,
    then b's where D has four lanes. */
template <class D>
struct MeterAccumulators
{
    // Loads every lane's weights and current values, so peaks keep growing from what earlier
    // blocks stored; with two lanes, LoadU reads only the first two entries, which are a's pair.
    MeterAccumulators (const VuMeter& a, const VuMeter& b)
    {
        const float inputs[4] = { a.inputWeight.load(), a.inputWeight.load(), b.inputWeight.load(),
                                  b.inputWeight.load() };
        const float memories[4] = { a.memoryWeight.load(), a.memoryWeight.load(), b.memoryWeight.load(),
                                    b.memoryWeight.load() };
        const float peaks[4] = { a.peakSinceRefresh[0].load(), a.peakSinceRefresh[1].load(),
                                 b.peakSinceRefresh[0].load(), b.peakSinceRefresh[1].load() };
        const float meanSquares[4] = { a.meanSquare[0].load(), a.meanSquare[1].load(), b.meanSquare[0].load(),
                                       b.meanSquare[1].load() };
        in = hn::LoadU (D(), inputs);
        memory = hn::LoadU (D(), memories);
        peak = hn::LoadU (D(), peaks);
        meanSquare = hn::LoadU (D(), meanSquares);
    }

    // |x| > peak keeps |x|; then memory * previous + in * (x * x).
    void Accumulate (hn::Vec<D> x) noexcept
    {
        peak = hn::Max (hn::Abs (x), peak);
        meanSquare = memory * meanSquare + in * (x * x);
    }

    static void StoreChannel (VuMeter& meter, int channel, float peakValue, float meanSquareValue) noexcept
    {
        // Only a larger peak is stored, so a reset by the refresh is never overwritten with a
        // value it has already taken.
        if (peakValue > meter.peakSinceRefresh[channel].load (std::memory_order_relaxed))
            meter.peakSinceRefresh[channel].store (peakValue, std::memory_order_relaxed);

        meter.meanSquare[channel].store (meanSquareValue, std::memory_order_relaxed);
    }

    // b is null for the two-lane sub meter, whose lanes 2 and 3 do not exist.
    void Store (VuMeter& a, VuMeter* b) const noexcept
    {
        float p[4], m[4];
        hn::StoreU (peak, D(), p);
        hn::StoreU (meanSquare, D(), m);
        StoreChannel (a, 0, p[0], m[0]);
        StoreChannel (a, 1, p[1], m[1]);

        if (b != nullptr)
        {
            StoreChannel (*b, 0, p[2], m[2]);
            StoreChannel (*b, 1, p[3], m[3]);
        }
    }

    hn::Vec<D> in, memory, peak, meanSquare;
};

/** The sub band's second-order section in double, left and right in the two lanes. */
struct SubLowPassLanes
{
    explicit SubLowPassLanes (const OrvantaButterworth<double>& f)
        : feedback1 (hn::Set (Doubles(), f.sectionFeedback1[0]))
        , feedback2 (hn::Set (Doubles(), f.sectionFeedback2[0]))
        , gain (hn::Set (Doubles(), f.sectionGain[0]))
        , b1Scale (hn::Set (Doubles(), f.b1Scale))
        , delay1 (Lanes (f.delay1Left[0], f.delay1Right[0]))
        , delay2 (Lanes (f.delay2Left[0], f.delay2Right[0]))
        , newest (Lanes (f.newestLeft[0], f.newestRight[0]))
    {
    }

    static hn::Vec<Doubles> Lanes (double left, double right) noexcept
    {
        alignas (16) const double lanes[2] = { left, right };
        return hn::Load (Doubles(), lanes);
    }

    // w = (f1 * d1 + f2 * d2) + x; y = g * ((w + b1 * d1) + d2), in double.
    hn::Vec<FloatPair> Filter (hn::Vec<Floats> x) noexcept
    {
        // Only lanes 0 and 1 of x are widened to double, so the recursion keeps its state in
        // double and rounds to float only at the output.
        newest = (feedback1 * delay1 + feedback2 * delay2) + hn::PromoteTo (Doubles(), hn::LowerHalf (x));
        const auto y = gain * ((newest + b1Scale * delay1) + delay2);
        delay2 = delay1;
        delay1 = newest;
        return hn::DemoteTo (FloatPair(), y);
    }

    void Store (OrvantaButterworth<double>& f) const noexcept
    {
        alignas (16) double d1[2], d2[2], w[2];
        hn::Store (delay1, Doubles(), d1);
        hn::Store (delay2, Doubles(), d2);
        hn::Store (newest, Doubles(), w);
        f.delay1Left[0] = d1[0];
        f.delay1Right[0] = d1[1];
        f.delay2Left[0] = d2[0];
        f.delay2Right[0] = d2[1];
        f.newestLeft[0] = w[0];
        f.newestRight[0] = w[1];
    }

    hn::Vec<Doubles> feedback1, feedback2, gain, b1Scale, delay1, delay2, newest;
};

template <bool WithHistogram>
void Measure (ZeltoMeter& engine, const float* HWY_RESTRICT left, const float* HWY_RESTRICT right, int count,
              int mode) noexcept
{
    const Floats floats;
    // At engine rates from 64000 up, the harsh band is also low-passed; below that, harshLow is
    // neither run nor stored.
    const bool lowPass = engine.engineRate.load (std::memory_order_relaxed) >= 64000;
    SubLowPassLanes subLowPass (engine.subLowPass);
    FirstOrderLanes harshHigh (engine.harshHighPass);
    FirstOrderLanes harshLow (engine.harshLowPass);
    MeterAccumulators<Floats> mainAndHarsh (engine.mainMeter, engine.harshMeter);
    // The sub meter's pair needs only two lanes, so the sub meter is passed as both a and b.
    MeterAccumulators<FloatPair> sub (engine.subMeter, engine.subMeter);

    auto measurePair = [&] (hn::Vec<Floats> x)
    {
        sub.Accumulate (subLowPass.Filter (x));
        // x minus the first-order low-pass is the harsh band's high-pass.
        auto harsh = x - harshHigh.LowPass (x);

        if (lowPass)
            harsh = harshLow.LowPass (harsh);

        // Lanes 0 and 1 carry x for the main meter, and lanes 2 and 3 carry the harsh pair for the
        // harsh meter.
        mainAndHarsh.Accumulate (hn::ConcatLowerLower (floats, harsh, x));
    };

    constexpr int chunk = 256;
    alignas (16) float signal[chunk];

    for (int done = 0; done < count; done += chunk)
    {
        // The last chunk may be short: for count 600 the chunks are 256, 256 and 88, and FeedView
        // gets each of them.
        const int n = std::min (chunk, count - done);
        const float* l = left + done;
        const float* r = right + done;
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            auto l4 = hn::LoadU (floats, l + i);
            auto r4 = hn::LoadU (floats, r + i);
            l4 = hn::IfThenZeroElse (hn::IsNaN (l4), l4);
            r4 = hn::IfThenZeroElse (hn::IsNaN (r4), r4);

            // InterleaveLower gives l0 r0 l1 r1 and InterleaveUpper gives l2 r2 l3 r3;
            // ConcatUpperUpper moves the second pair down, so the pairs are filtered in sample
            // order, which the recursions need.
            const auto pairs01 = hn::InterleaveLower (floats, l4, r4);
            const auto pairs23 = hn::InterleaveUpper (floats, l4, r4);
            measurePair (pairs01);
            measurePair (hn::ConcatUpperUpper (floats, pairs01, pairs01));
            measurePair (pairs23);
            measurePair (hn::ConcatUpperUpper (floats, pairs23, pairs23));

            const auto mid = (l4 + r4) * hn::Set (floats, 0.5f);
            // Mode 3 takes left minus right, mode 5 the squared mid, and any other mode the mid (l
            // + r) / 2, matching the scalar tail.
            const auto value = mode == 3 ? l4 - r4 : (mode == 5 ? mid * mid : mid);
            hn::Store (value, floats, signal + i);

            // The histogram's lookups overlap the filters' recursions when they are done here.
            if constexpr (WithHistogram)
                for (int j = 0; j < 4; ++j)
                    engine.amplitudeHistogram.Accumulate (signal[i + j]);
        }

        // Handles the 0 to 3 samples left over when n is not a multiple of 4, one pair at a time.
        for (; i < n; ++i)
        {
            const float a = Measurable (l[i]);
            const float b = Measurable (r[i]);
            measurePair (PairLanes (a, b));
            const float mid = (a + b) * 0.5f;
            signal[i] = mode == 3 ? a - b : (mode == 5 ? mid * mid : mid);

            if constexpr (WithHistogram)
                engine.amplitudeHistogram.Accumulate (signal[i]);
        }

        engine.FeedView (mode, signal, n);
    }

    // Writing the state back lets the next call continue the filters and meters where this one
    // stopped.
    subLowPass.Store (engine.subLowPass);
    harshHigh.Store (engine.harshHighPass);

    if (lowPass)
        harshLow.Store (engine.harshLowPass);

    mainAndHarsh.Store (engine.mainMeter, &engine.harshMeter);
    sub.Store (engine.subMeter, nullptr);
}
} // namespace MeterLanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
#endif

#if HWY_ONCE
bool MeterLanes::Measure (ZeltoMeter& engine, const float* left, const float* right, int count) noexcept
{
    #if ORVANTA_LANES_TARGET != 0
    // The lanes code hard-wires one second-order sub section and single first-order harsh
    // sections: one high-pass and one low-pass.
    const bool fixedShapes = engine.subLowPass.sectionCount == 1 && ! engine.subLowPass.firstOrder
                             && engine.harshHighPass.sectionCount == 0 && engine.harshHighPass.firstOrder
                             && engine.harshHighPass.highPass && engine.harshLowPass.sectionCount == 0
                             && engine.harshLowPass.firstOrder && ! engine.harshLowPass.highPass;

    if (! fixedShapes || ! OrvantaSimd::LanesAvailable())
        return false;

    const int mode = engine.analysisMode.load (std::memory_order_relaxed);

    // Only mode 4 builds the histogram; choosing the template here keeps the test out of the
    // sample loop.
    if (mode == 4)
        ORVANTA_LANES_NAMESPACE::Measure<true> (engine, left, right, count, mode);
    else
        ORVANTA_LANES_NAMESPACE::Measure<false> (engine, left, right, count, mode);

    return true;
    #else
    (void) engine, (void) left, (void) right, (void) count;
    return false;
    #endif
}
#endif
