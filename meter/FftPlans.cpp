/*
 * Creates the engine's transforms, and frees FFTW's planner tables when the module unloads.
 */
#include "FftPlans.h"

#include <fftw3.h>

namespace
{
struct ReleaseAtUnload
{
    ~ReleaseAtUnload() { fftwf_cleanup(); }
};

ReleaseAtUnload releaseAtUnload;
} // namespace

std::unique_ptr<juce::dsp::FFT> FftPlans::Create (int order)
{
    return std::make_unique<juce::dsp::FFT> (order);
}
