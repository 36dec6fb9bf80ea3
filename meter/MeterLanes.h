#pragma once

class ZeltoMeter;

/** The engine's measuring chain over a block with both channels side by side in vector lanes:
    every operation is the one ZeltoMeter::MeasureSample performs, in the same order and
    precision, so the results are the same bit for bit; only the loads and stores of the filter
    and meter states move out of the loop. It serves the engine's fixed filter shapes (one
    second-order section for the sub band, one first-order section for each harsh filter).

    Threads: [audio thread, holding the engine's configurationLock], as MeasureSample.
*/
namespace MeterLanes
{
/** Measures count sample pairs (a NaN as silence) and feeds the current mode's view; false, with
    nothing measured, on a processor without vector lanes or for other filter shapes. */
bool Measure (ZeltoMeter& engine, const float* left, const float* right, int count) noexcept;
} // namespace MeterLanes
