#pragma once

#include "ChannelLayout.h"

#include <ebur128.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/** Programme loudness as ITU-R BS.1770-4 and EBU R 128 define it: integrated loudness, loudness
    range (EBU Tech 3342), and the highest momentary (400 ms) and short-term (3 s) loudness.

    libebur128 weighs and gates: it gives the K-weighted energy of every 100 ms and the integrated
    loudness. Momentary and short-term loudness are taken every 100 ms from the start, as an EBU
    Mode meter updates them, and once more at the end; their windows are the means of the 100 ms
    energies, which is what libebur128 computes for them, without summing three seconds of samples
    ten times a second. The loudness range is Tech 3342's statistic over that same 10 Hz series of
    short-term loudness (libebur128's own takes one value a second, which on material whose
    loudness moves a lot strays by up to 2 LU from estimates that take them all, such as ffmpeg's).

    Threads: one thread at a time.
*/
class LoudnessMeter
{
public:
    /** A meter for the layout at the rate; Valid() is false where libebur128 cannot measure
        (rates below 16 Hz or above 2.8 MHz). */
    LoudnessMeter (const ChannelLayout& layout, double sampleRate);
    ~LoudnessMeter();

    bool Valid() const { return state != nullptr; }

    /** Adds interleaved frames, every sample finite. */
    void Add (const float* interleaved, int frames);

    /** Each result is none where it is undefined: no audio, or nothing above the gates; a window
        below the absolute gate (-70 LUFS) has none either. */
    std::optional<double> IntegratedLufs() const;
    std::optional<double> LoudnessRangeLu() const;
    std::optional<double> MaxMomentaryLufs() const;
    std::optional<double> MaxShortTermLufs() const;
    /** Momentary (400 ms) and short-term (3 s) loudness of the windows that end now. */
    std::optional<double> MomentaryLufs() const;
    std::optional<double> ShortTermLufs() const;

    /** The frames of one step of 100 ms; the step's momentary and short-term loudness as they
        were when the last one ended. */
    int HopFrames() const { return hopFrames; }
    std::optional<double> LastMomentaryLufs() const { return Lufs (lastMomentary); }
    std::optional<double> LastShortTermLufs() const { return Lufs (lastShortTerm); }

private:
    void CloseHop();
    static std::optional<double> Lufs (double loudness);

    ebur128_state* state = nullptr;
    int channels = 0;
    int hopFrames = 0;
    int framesInHop = 0;

    // The K-weighted energies of the last 30 hops of 100 ms, newest at hopIndex.
    std::array<double, 30> hopEnergy {};
    int hopIndex = 0;
    std::int64_t hops = 0;
    // Every whole short-term window's loudness above the absolute gate, for the range.
    std::vector<float> shortTermLufs;
    double maxMomentary = 0.0, maxShortTerm = 0.0;
    double lastMomentary = 0.0, lastShortTerm = 0.0;
};
