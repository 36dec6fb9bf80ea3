#include "ZeltoMeter.h"

#include "meter/MeterLanes.h"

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

namespace
{
inline float Measurable (float x) noexcept { return std::isnan (x) ? 0.0f : x; }
} // namespace

void ZeltoMeter::MeasureBlock (const float* left, const float* right, int count) noexcept
{
    if (count <= 0 || MeterLanes::Measure (*this, left, right, count))
        return;

    for (int i = 0; i < count; ++i)
        MeasureSample (Measurable (left[i]), Measurable (right[i]));
}
