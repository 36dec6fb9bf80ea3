#include "AnalysisReport.h"

#include <cmath>
#include <cstdio>

namespace
{
/** A display value in dB, as the meter's readout converts it; none for silence. */
std::optional<double> DisplayToDb (float display, float power)
{
    if (! (display > 0.0f))
        return std::nullopt;

    return VuMeter::DisplayToDb (display, power);
}

/** A number with the decimals its display shows (the readout has two); none is null. */
juce::String Number (std::optional<double> value, int decimals = 2)
{
    if (! value.has_value() || ! std::isfinite (*value))
        return "null";

    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, *value);
    return text;
}

juce::String Quoted (const juce::String& text) { return juce::JSON::toString (juce::var (text)); }

juce::String MeterJson (const std::optional<AnalysisReport::Meter>& meter)
{
    if (! meter.has_value())
        return "null";

    juce::StringArray channels;

    for (int ch = 0; ch < 2; ++ch)
        channels.add ("{\"heldPeakDb\": " + Number (meter->channelHeldDb[ch]) + ", \"rmsDb\": "
                      + Number (meter->rmsDb[ch]) + ", \"peakDb\": " + Number (meter->peakDb[ch]) + "}");

    return "{\"heldPeakDb\": " + Number (meter->heldPeakDb) + ", \"channels\": ["
           + channels.joinIntoString (", ") + "]}";
}

juce::String PointJson (const std::optional<AnalysisReport::Point>& point, const char* where)
{
    if (! point.has_value())
        return "null";

    return "{\"" + juce::String (where) + "\": " + Number (point->frequency, 1)
           + ", \"level\": " + Number (point->level, 4) + "}";
}
} // namespace

AnalysisReport::Meter AnalysisReport::Read (const VuMeter& meter)
{
    const float power = meter.power.load();
    Meter reading;

    if (meter.heldPeakDb > -1000.0f)
        reading.heldPeakDb = meter.heldPeakDb;

    for (int ch = 0; ch < 2; ++ch)
    {
        reading.channelHeldDb[ch] = DisplayToDb (meter.heldPeak[ch], power);
        reading.rmsDb[ch] = DisplayToDb (meter.rmsDisplay[ch], power);
        reading.peakDb[ch] = DisplayToDb (meter.peakDisplay[ch], power);
    }

    return reading;
}

AnalysisReport::Point AnalysisReport::StrongestPoint (const SpectrumView& view)
{
    // Point 0 averages the bins from 0 Hz up and is never drawn.
    int strongest = 1;

    for (int i = 2; i < SpectrumView::numPoints; ++i)
        if (view.levels[i] > view.levels[strongest])
            strongest = i;

    return { view.PointFrequency (strongest), view.levels[strongest] };
}

std::optional<AnalysisReport::Point> AnalysisReport::StrongestTempo (const BpmCountView& view, double slowest,
                                                                     double fastest)
{
    std::optional<Point> strongest;

    for (int i = 1; i < BpmCountView::numPoints; ++i)
    {
        const double bpm = 60.0 * view.PointFrequency (i);

        if (bpm >= slowest && bpm <= fastest
            && (! strongest.has_value() || view.levels[i] > strongest->level))
            strongest = Point { bpm, view.levels[i] };
    }

    return strongest;
}

juce::String AnalysisReport::ToJson() const
{
    return "{\"file\": " + Quoted (file) + ", \"sampleRate\": " + Number (sampleRate, 0) + ", \"channels\": "
           + juce::String (channels) + ", \"lengthSamples\": " + juce::String (lengthSamples)
           + ", \"lengthSeconds\": " + Number ((double) lengthSamples / sampleRate, 3)
           + ", \"analysedSeconds\": " + Number (analysedSeconds, 3)
           + ", \"meters\": {\"main\": " + MeterJson (main) + ", \"harsh\": " + MeterJson (harsh)
           + ", \"sub\": " + MeterJson (sub) + "}, \"spectrum\": " + PointJson (spectrum, "frequencyHz")
           + ", \"tempo\": " + PointJson (tempo, "bpm") + "}";
}
