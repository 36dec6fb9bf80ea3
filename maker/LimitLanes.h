#pragma once

/** The pass-through's limits, four samples at a time in vector lanes where the processor has
    them: a value above the upper limit becomes the upper limit, then one below the lower limit
    becomes the lower limit, chosen by bits so that every value within the limits (denormals,
    signed zeros, NaN payloads) passes unchanged.

    Threads: any; it touches only the samples it is given.
*/
namespace LimitLanes
{
/** Limits the longest multiple of four samples it can in place and returns how many it did
    (none on a processor without vector lanes); the caller limits the rest one by one. */
int Limit (float* samples, int count, float lower, float upper) noexcept;
} // namespace LimitLanes
