#pragma once

#include "meter/ZeltoMeter.h"

#include <cmath>
#include <string>
#include <utility>

// Every value the editor draws must be finite and within its range, whatever the input was: the
// meters' display values and held peaks, every view's levels and peak memory, the histogram.
namespace drawable
{
/** The first value out of its range, described; empty when every value is drawable. */
inline std::string FirstProblem (const ZeltoMeter& engine)
{
    auto inUnitRange = [] (float value) { return value >= 0.0f && value <= 1.0f; };

    const std::pair<const VuMeter*, const char*> meters[] = { { &engine.mainMeter, "main meter" },
                                                              { &engine.harshMeter, "harsh meter" },
                                                              { &engine.subMeter, "sub meter" } };

    for (const auto& [meter, meterName] : meters)
    {
        const std::string name = meterName;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (const float value : { meter->rmsDisplay[ch], meter->peakDisplay[ch], meter->heldPeak[ch] })
                if (! (std::isfinite (value) && value >= 0.0f))
                    return name + " display value " + std::to_string (value);

            if (meter->holdCount[ch] < 0)
                return name + " hold count " + std::to_string (meter->holdCount[ch]);
        }

        if (! (meter->heldPeakDb == -1000.0f
               || (std::isfinite (meter->heldPeakDb) && meter->heldPeakDb < 40.0f)))
            return name + " held peak " + std::to_string (meter->heldPeakDb) + " dB";
    }

    auto viewProblem = [&] (const auto& view, const char* name) -> std::string
    {
        for (int i = 0; i < view.numPoints; ++i)
            if (! (inUnitRange (view.levels[i]) && inUnitRange (view.peakMemory[i].peak)))
                return std::string (name) + " point " + std::to_string (i);
        return {};
    };

    for (const auto& problem :
         { viewProblem (engine.midSpectrum, "spectrum"), viewProblem (engine.sideSpectrum, "side spectrum"),
           viewProblem (engine.bpmCountView, "tempo view") })
        if (! problem.empty())
            return problem;

    for (int i = 0; i < AmplitudeHistogram::numBins; ++i)
        if (! (inUnitRange (engine.amplitudeHistogram.bins[i].load())
               && inUnitRange (engine.amplitudeHistogram.peakMemory[i].peak)))
            return "histogram bin " + std::to_string (i);

    return {};
}
} // namespace drawable
