#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

/** Makes every transform of the engine, and gives back what the transform engine keeps for
    itself once the last one is gone.

    FFTW, linked into the plug-in, keeps its planner's tables for the life of the process. A host
    that loads and unloads the plug-in (scanning, or closing a project) would lose them at every
    unload; they are released when the module's static objects are destroyed, after every
    processor, when no transform can exist any more.

    Threads: Create on any thread that configures the engine.
*/
class FftPlans
{
public:
    static std::unique_ptr<juce::dsp::FFT> Create (int order);
};
