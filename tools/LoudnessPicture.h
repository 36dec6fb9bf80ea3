#pragma once

#include "FileMeasurement.h"

#include <juce_graphics/juce_graphics.h>

/** A picture of a file's loudness over its course: the momentary loudness (400 ms, a line and the
    range it spans within each column of pixels; the range alone where a column holds more than
    two readings) and the short-term loudness (3 s) every 100 ms, the integrated loudness and a
    target as dashed lines, the moments whose true peak goes above a ceiling marked in red along
    the top; time in m:ss, loudness in LUFS; the legend under the time axis, off the data.

    Threads: any; it draws into an image of its own.
*/
class LoudnessPicture
{
public:
    struct Settings
    {
        int width = 700;
        int height = 450;
        /** The loudness a delivery aims at, drawn as a line: EBU R 128's -23 LUFS by default. */
        double targetLufs = -23.0;
        /** True peaks above this are marked: EBU R 128's -1 dBTP. */
        double ceilingDbtp = -1.0;
    };

    /** The picture of the figures' series (FileMeasurement with keepSeries). */
    static juce::Image Draw (const juce::String& name, const FileMeasurement::Figures& figures,
                             const Settings& settings);

    /** A level with its sign (+3.0, -23.0); one that rounds to zero is 0 (or 0.0). */
    static juce::String Db (double value, int decimals = 1);

    /** A time as m:ss, or h:mm:ss from an hour on. */
    static juce::String Clock (double seconds);
};
