#pragma once

#include "meter/FftPlans.h"
#include "meter/LowBinTransform.h"
#include "meter/PeakMemory.h"
#include "meter/ReferenceCountedBuffer.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

/** What the spectrum views and the tempo view share: a capture ring filled on the audio thread,
    the hand-over of one frame at a time to the message thread, and the transform of a frame into
    NumPoints log-spaced display levels with a peak hold of NumSlots slots per point.

    The hand-over costs the audio thread nothing that grows with the ring. The frame is the ring
    as it stands at the hand-over; the audio thread only records where that was, then, for as
    long as the message thread has not copied the frame, saves each value it overwrites (at most
    one ring's worth). The message thread copies the ring and patches it from what was saved.
    A reset on the audio thread clears nothing either: it only starts a new count of valid
    samples, and the copy reads everything older as zero. In a settled silence the message
    thread copies nothing at all: it looks only at the samples written since the last frame.

    Threads:
    - Configure [the thread configuring the engine, holding the engine's configuration guard];
      ConfigureInPlace [audio thread, holding the guard and frameLock];
    - Push and PushBlock [audio thread, holding the guard, so they never meet a buffer
      replacement]; they take no lock;
    - TakeFrame and TransformFrame [message thread, under frameLock]; the display values
      (levels, peakMemory) are read by ViewPainter::PaintFrameView [message thread].
    The configuration of a view (rate, buffers, range, hold and the reset of its peak slots) is
    written under frameLock, so the message thread always sees it whole.
*/
template <int NumPoints, int NumSlots>
class FrameAnalyser : public juce::Component
{
public:
    static constexpr int numPoints = NumPoints;

    FrameAnalyser() = default;

    ~FrameAnalyser() override
    {
        const juce::ScopedLock lock (frameLock);
        Deallocate();
    }

    /** Sets the view's rate (keeping the previous one below 100 Hz, 48000 if none), buffers of
        2^order samples, the displayed range clamped to half the rate, the hold length, and
        empties the peak slots. */
    void Configure (float rate, int order, float lowest, float highest, int hold)
    {
        const juce::ScopedLock lock (frameLock);
        Allocate (order);
        SetRange (rate, lowest, highest, hold);
        peakResetPending = true;
        ApplyPeakReset();
    }

    /** The same without allocating or clearing anything, for the audio thread: the buffers must
        already have 2^order samples, else nothing changes and the result is false. The peak slots
        are emptied by the next TransformFrame or ApplyPeakReset, before anyone reads them. */
    bool ConfigureInPlace (float rate, int order, float lowest, float highest, int hold) noexcept
    {
        const juce::ScopedLock lock (frameLock);

        if (! ready || order != fftOrder)
            return false;

        Forget();
        SetRange (rate, lowest, highest, hold);
        peakResetPending = true;
        return true;
    }

    /** Empties the peak slots if a reset is pending. Call with frameLock held. */
    void ApplyPeakReset() noexcept
    {
        if (! peakResetPending)
            return;

        peakResetPending = false;

        for (auto& point : peakMemory)
            point.Reset();
    }

    /** Fresh, zeroed buffers, transform and window for 2^order samples. Buffers of the size
        already in use are only cleared, so reconfiguring at the same size allocates nothing. */
    void Allocate (int order)
    {
        const juce::ScopedLock lock (frameLock);

        if (ready && order == fftOrder)
        {
            std::fill (fifoData, fifoData + fftSize, 0.0f);
            Forget();
            return;
        }

        Deallocate();
        fftOrder = order;
        fftSize = 1 << order;
        fifo = new ReferenceCountedBuffer ("Fifo", 1, fftSize);
        fftBuffer = new ReferenceCountedBuffer ("FFT", 1, 2 * fftSize);
        overwritten.allocate ((size_t) fftSize, true);
        fft = FftPlans::Create (order);
        window.allocate ((size_t) fftSize, false);
        juce::dsp::WindowingFunction<float>::fillWindowingTables (
            window.get(), (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true);
        fifoData = fifo->buffer.getWritePointer (0);
        frameData = fftBuffer->buffer.getWritePointer (0);
        std::fill (fifoData, fifoData + fftSize, 0.0f);
        std::fill (frameData, frameData + 2 * fftSize, 0.0f);
        savedSoFar = 0;
        savedCount.store (0, std::memory_order_relaxed);
        Forget();
        ready = true;
    }

    /** Releases buffers, transform and window; call with frameLock held. */
    void Deallocate()
    {
        ready = false;
        fifoData = nullptr;
        frameData = nullptr;
        fftBuffer = nullptr;
        fifo = nullptr;
        overwritten.free();
        fft.reset();
        window.free();
    }

    /** Stores one sample in the ring, handing a frame over first when the last one was taken. */
    void Push (float sample) noexcept { PushBlock (&sample, 1); }

    /** Stores samples in the ring, as that many calls of Push do (a frame taken meanwhile on
        another thread is handed over at the next block instead of the next sample). */
    void PushBlock (const float* samples, int count) noexcept
    {
        // The buffers exist whenever the view is ready: they are made before it and dropped after.
        if (! ready || count <= 0)
            return;

        if (! frameReady.load (std::memory_order_acquire))
            HandOver();

        while (count > 0)
        {
            // An index left over from a longer ring wraps instead of running past this one.
            const int start = fifoIndex + 1 >= fftSize ? 0 : fifoIndex + 1;
            const int run = std::min (count, fftSize - start);
            SaveBeforeOverwriting (start, run);

            // Pairs with the acquire fence in TakeFrame: a copy that sees one of these values
            // also sees the count of saved values that covers it.
            std::atomic_thread_fence (std::memory_order_release);

            for (int i = 0; i < run; ++i)
                StoreRelaxed (fifoData + start + i, samples[i]);

            fifoIndex = start + run - 1;
            validSamples = std::min (fftSize, validSamples + run);
            written += (std::uint64_t) run;
            samples += run;
            count -= run;
        }
    }

    /** Copies the handed-over frame out of the ring and releases the hand-over, so that the
        next frame can follow while this one is transformed. Call with frameLock held, after
        seeing frameReady. */
    void TakeFrame() noexcept
    {
        if (! ready)
        {
            frameReady.store (false, std::memory_order_release);
            return;
        }

        if (TakeQuietFrame())
            return;

        const int n = fftSize;
        const int newest = handOverIndex < n ? handOverIndex : 0;
        takenWritten = handOverWritten;
        silentFrame = false;

        // The frame starts with the newest sample (where the window is zero), then runs from the
        // oldest onwards.
        for (int j = 0; j < n - newest; ++j)
            frameData[j] = LoadRelaxed (fifoData + newest + j);
        for (int j = n - newest; j < n; ++j)
            frameData[j] = LoadRelaxed (fifoData + j - (n - newest));

        std::atomic_thread_fence (std::memory_order_acquire);
        saving.store (false, std::memory_order_seq_cst);
        const int saved = std::min (n, savedCount.load (std::memory_order_seq_cst));

        // The k-th sample written after the hand-over replaced frame position k + 1.
        for (int k = 0; k < saved; ++k)
            frameData[(k + 1) % n] = overwritten[k];

        ForgetInvalid();
        frameReady.store (false, std::memory_order_release);
    }

    /** Windows and transforms the handed-over frame and reduces it to the display levels and
        their peaks. Call with frameLock held. */
    void TransformFrame()
    {
        if (! ready || fifo == nullptr || fftBuffer == nullptr || sampleRate < 100.0f)
            return;

        ApplyPeakReset();

        // Silence transforms to zeros: a settled silence costs no transform.
        if (IsSilentFrame())
        {
            ReduceSilenceToPoints();
            return;
        }

        juce::FloatVectorOperations::multiply (frameData, window.get(), fftSize);

        // The full spectrum's magnitudes, the mirrored upper half included.
        fft->performFrequencyOnlyForwardTransform (frameData, false);
        ReduceToPoints (frameData);
    }

    /** As TransformFrame, but computes only the bins the display reads, for views that show
        the bottom of a long transform. The levels differ from TransformFrame's only by rounding. */
    void TransformLowBins (LowBinTransform& lowBins)
    {
        if (! ready || fifo == nullptr || fftBuffer == nullptr || sampleRate < 100.0f)
            return;

        const int lastBin = LastBinRead();

        if (LowBinTransform::ShortLength (fftSize, lastBin) >= fftSize)
        {
            TransformFrame();
            return;
        }

        ApplyPeakReset();

        if (IsSilentFrame())
        {
            ReduceSilenceToPoints();
            return;
        }

        lowBins.Prepare (fftOrder, lastBin);
        lowBins.Magnitudes (frameData, window.get(), frameData);
        ReduceToPoints (frameData);
    }

    /** Whether every sample of the taken frame is zero (of either sign): its magnitudes are all
        zero, exactly as the transform would give them. A frame taken without copying is known
        to be; another is looked at once. */
    bool IsSilentFrame() noexcept
    {
        if (! silentFrame)
            silentFrame = std::all_of (frameData, frameData + fftSize, [] (float x) { return x == 0.0f; });

        return silentFrame;
    }

    /** The frequency of display point i, for the view's range ln(minFrequency) and
        ln(maxFrequency) - ln(minFrequency). */
    static float PointFrequency (int i, float lnMin, float lnRange) noexcept
    {
        return std::exp (lnMin + ((float) i / (float) (NumPoints - 1)) * lnRange);
    }

    /** The same for the view's current range. */
    float PointFrequency (int i) const noexcept
    {
        const float lnMin = std::log (minFrequency);
        return PointFrequency (i, lnMin, std::log (maxFrequency) - lnMin);
    }

    /** The view's configuration as the paint needs it, read under frameLock. */
    struct Range
    {
        bool drawable;
        float minFrequency, maxFrequency;
    };

    Range ReadRange()
    {
        const juce::ScopedLock lock (frameLock);
        return { fifo != nullptr && sampleRate >= 100.0f, minFrequency, maxFrequency };
    }

    int fftOrder = 0;
    int fftSize = 0;
    float sampleRate = 0.0f;
    float minFrequency = 0.0f;
    float maxFrequency = 0.0f;
    int holdFrames = 100;
    const float levelGain = 0.125f;
    const float tiltCorner = 30.0f;
    bool ready = false;
    std::unique_ptr<juce::dsp::FFT> fft;
    /** The normalised Hann window's table, as juce::dsp::WindowingFunction makes it. */
    juce::HeapBlock<float> window;
    juce::CriticalSection frameLock;
    ReferenceCountedBuffer::Ptr fftBuffer;
    ReferenceCountedBuffer::Ptr fifo;
    int fifoIndex = 0;
    /** [audio thread sets, message thread clears] A frame has been handed over. */
    std::atomic<bool> frameReady { false };
    // Display values, written by the message thread on cache lines apart from the audio thread's.
    alignas (64) float levels[(size_t) NumPoints] {};
    PeakMemory<NumSlots> peakMemory[(size_t) NumPoints];

private:
    static void StoreRelaxed (float* where, float value) noexcept
    {
        __atomic_store (where, &value, __ATOMIC_RELAXED);
    }

    static float LoadRelaxed (const float* where) noexcept
    {
        float value;
        __atomic_load (where, &value, __ATOMIC_RELAXED);
        return value;
    }

    void SetRange (float rate, float lowest, float highest, int hold) noexcept
    {
        if (rate >= 100.0f)
            sampleRate = rate;

        if (! (sampleRate >= 100.0f))
            sampleRate = 48000.0f;

        const float half = sampleRate / 2.0f;
        minFrequency = std::min (half, lowest);
        maxFrequency = std::min (half, highest);
        holdFrames = hold;
    }

    // The ring counts as cleared: nothing in it is valid, and a frame waiting to be taken is
    // silence. Call with frameLock held.
    void Forget() noexcept
    {
        validSamples = 0;
        handOverValid = 0;
        silentFrame = false;
    }

    // The frame is the ring as it stands now; from here the overwritten values are saved.
    void HandOver() noexcept
    {
        if (fifoIndex >= fftSize)
            fifoIndex = 0;

        handOverIndex = fifoIndex;
        handOverValid = validSamples;
        handOverWritten = written;
        savedSoFar = 0;
        savedCount.store (0, std::memory_order_relaxed);
        saving.store (true, std::memory_order_seq_cst);
        frameReady.store (true, std::memory_order_release);
    }

    // Until the frame has been copied, the values about to be overwritten are saved, up to one
    // ring's worth: later writes replace samples written after the hand-over.
    void SaveBeforeOverwriting (int start, int run) noexcept
    {
        if (savedSoFar >= fftSize || ! saving.load (std::memory_order_seq_cst))
            return;

        const int count = std::min (run, fftSize - savedSoFar);
        std::memcpy (overwritten.get() + savedSoFar, fifoData + start, sizeof (float) * (size_t) count);
        savedSoFar += count;
        savedCount.store (savedSoFar, std::memory_order_seq_cst);
    }

    // The highest bin ReduceToPoints reads: that of the top point, plus the interpolation's two
    // neighbours above it.
    int LastBinRead() const noexcept
    {
        const float n = (float) fftSize;
        const float lnMin = std::log (minFrequency);
        const float lnRange = std::log (maxFrequency) - lnMin;
        const float f = std::exp (lnMin + 1.0f * lnRange);
        const float u = f * n / sampleRate;
        return std::clamp ((int) std::floor (u), 0, fftSize - 1) + 2;
    }

    void ReduceToPoints (const float* magnitudes)
    {
        const float n = (float) fftSize;
        const float lnMin = std::log (minFrequency);
        const float lnRange = std::log (maxFrequency) - lnMin;
        float uPrevious = 0.0f;
        int bPrevious = 0;

        for (int i = 0; i < NumPoints; ++i)
        {
            const float f = PointFrequency (i, lnMin, lnRange);
            const float u = f * n / sampleRate;
            const int b = std::clamp ((int) std::floor (u), 0, fftSize - 1);
            float power = 0.0f;
            int count = 1;

            // Points closer than a bin are interpolated, the others sum the bins they span.
            if (u - uPrevious < 1.0f)
            {
                const float value = CatmullRom (magnitudes, u);
                power = value * value;
            }
            else if (b > bPrevious)
            {
                for (int k = bPrevious; k < b; ++k)
                    power += magnitudes[k] * magnitudes[k];

                count = b - bPrevious;
            }

            const float magnitude = std::sqrt (power / (float) count);
            const float level =
                std::sqrt (magnitude * ((tiltCorner / f + 1.0f) * levelGain) / (n / std::max (u, 1.0f)));
            levels[i] = std::min (1.0f, level);
            peakMemory[i].Update (levels[i], holdFrames);
            uPrevious = u;
            bPrevious = b;
        }
    }

    // Whatever the ring held before its last reset reads as zero in the frame.
    void ForgetInvalid() noexcept
    {
        const int n = fftSize;
        const int valid = handOverValid;

        if (valid < n)
        {
            if (valid == 0)
                frameData[0] = 0.0f;

            std::fill (frameData + 1, frameData + (n - valid + 1 < n ? n - valid + 1 : n), 0.0f);
        }
    }

    // What ReduceToPoints gives for magnitudes that are all zero, without their arithmetic.
    void ReduceSilenceToPoints() noexcept
    {
        for (int i = 0; i < NumPoints; ++i)
        {
            levels[i] = 0.0f;
            peakMemory[i].Update (0.0f, holdFrames);
        }
    }

    // A frame that only differs from the last one taken, which was silent, by the samples
    // written since is silent if those are: then it is not copied (a long ring would cost the
    // copy and a look at every sample, every refresh). Called instead of the copy, with the
    // frame handed over; true when the frame is taken (silent or, rarely, patched into the
    // zeroed frame), false when it must be copied as usual.
    bool TakeQuietFrame() noexcept
    {
        const int n = fftSize;
        const std::uint64_t fresh = handOverWritten - takenWritten;

        if (! silentFrame || fresh >= (std::uint64_t) n || handOverIndex >= n)
            return false;

        // The fresh samples end at the newest one.
        const int count = (int) fresh;
        const int first = handOverIndex - count + 1;
        const bool quiet =
            first >= 0 ? AllZero (fifoData + first, count)
                       : AllZero (fifoData + n + first, -first) && AllZero (fifoData, handOverIndex + 1);
        if (! quiet)
            return false;

        std::atomic_thread_fence (std::memory_order_acquire);
        saving.store (false, std::memory_order_seq_cst);
        const int saved = std::min (n, savedCount.load (std::memory_order_seq_cst));
        takenWritten = handOverWritten;

        // Writes after the hand-over that wrapped round into the fresh samples replaced values
        // of the frame (the k-th write, position k + 1 from the newest): those were saved, and
        // count instead of what was looked at.
        bool patched = false;
        for (int k = n - count; k < saved; ++k)
        {
            if (overwritten[k] != 0.0f && ! patched)
            {
                std::fill (frameData, frameData + n, 0.0f);
                patched = true;
            }

            if (patched)
                frameData[(k + 1) % n] = overwritten[k];
        }

        if (patched)
            ForgetInvalid();

        silentFrame = ! patched;
        frameReady.store (false, std::memory_order_release);
        return true;
    }

    static bool AllZero (const float* from, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            if (LoadRelaxed (from + i) != 0.0f)
                return false;

        return true;
    }

    float CatmullRom (const float* s, float u) const noexcept
    {
        const int j = (int) std::floor (u);
        const float t = u - (float) j;
        const float p0 = j > 0 ? s[j - 1] : 0.0f;
        const float p1 = s[j];
        const float p2 = s[j + 1];
        const float p3 = s[j + 2];
        const float a1 = 0.5f * p2 - 0.5f * p0;
        const float a2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const float a3 = -0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3;
        return ((a3 * t + a2) * t + a1) * t + p1;
    }

    alignas (64) float* fifoData = nullptr;
    float* frameData = nullptr;

    // The hand-over. Written by the audio thread while no frame is waiting, read by the message
    // thread once frameReady is seen; a reset rewrites handOverValid under frameLock.
    int handOverIndex = 0;
    int handOverValid = 0;
    /** [audio thread] Samples written since the ring was last cleared, at most a ring. */
    int validSamples = 0;
    /** [audio thread] Samples written in all, and as many at the hand-over. */
    std::uint64_t written = 0;
    std::uint64_t handOverWritten = 0;
    /** [under frameLock] As many when the last frame was taken, and whether that frame was
        silent (then the frame buffer may hold anything: nothing reads it). */
    std::uint64_t takenWritten = 0;
    bool silentFrame = false;
    /** [audio thread] Values saved since the hand-over. */
    int savedSoFar = 0;
    juce::HeapBlock<float> overwritten;
    std::atomic<int> savedCount { 0 };
    std::atomic<bool> saving { false };
    /** [under frameLock] The peak slots are to be emptied before their next use. */
    bool peakResetPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameAnalyser)
};
