#include "AnalysisReport.h"

#include <cmath>
#include <cstdio>

namespace
{
/** A number with a fixed number of decimals; none, or not finite, is null. */
juce::String Number (std::optional<double> value, int decimals = 2)
{
    if (! value.has_value() || ! std::isfinite (*value))
        return "null";

    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, *value);
    return text;
}

juce::String Count (std::optional<juce::int64> value)
{
    return value.has_value() ? juce::String (*value) : juce::String ("null");
}

juce::String Quoted (const juce::String& text) { return juce::JSON::toString (juce::var (text)); }

/** Members of a JSON object, in the order they are added. */
class JsonObject
{
public:
    JsonObject& Add (const char* key, const juce::String& json)
    {
        members.add (Quoted (key) + ": " + json);
        return *this;
    }

    juce::String ToString() const { return "{" + members.joinIntoString (", ") + "}"; }

private:
    juce::StringArray members;
};

juce::String MeterJson (const std::optional<AnalysisReport::Meter>& meter)
{
    if (! meter.has_value())
        return "null";

    juce::StringArray channels;

    for (int ch = 0; ch < 2; ++ch)
        channels.add (JsonObject()
                          .Add ("heldPeakDb", Number (meter->heldPeakDb[ch]))
                          .Add ("rmsDb", Number (meter->rmsDb[ch]))
                          .Add ("peakDb", Number (meter->peakDb[ch]))
                          .ToString());

    return JsonObject()
        .Add ("readoutDb", Number (meter->readoutDb))
        .Add ("channels", "[" + channels.joinIntoString (", ") + "]")
        .ToString();
}

juce::String PointJson (const std::optional<AnalysisReport::Point>& point, const char* where)
{
    if (! point.has_value())
        return "null";

    return JsonObject()
        .Add (where, Number (point->where, 1))
        .Add ("level", Number (point->level, 4))
        .ToString();
}

juce::String ChannelJson (const FileMeasurement::Channel& channel)
{
    return JsonObject()
        .Add ("samplePeakDbfs", Number (channel.samplePeakDbfs))
        .Add ("truePeakDbtp", Number (channel.truePeakDbtp))
        .Add ("rmsDbfs", Number (channel.rmsDbfs))
        .Add ("crestFactorDb", Number (channel.crestFactorDb))
        .Add ("dcOffset", Number (channel.dcOffset, 6))
        .Add ("clippedSamples", juce::String (channel.clippedSamples))
        .Add ("clippedRuns", juce::String (channel.clippedRuns))
        .Add ("nonFiniteSamples", juce::String (channel.nonFiniteSamples))
        .ToString();
}

juce::String MeasuredJson (const std::optional<FileMeasurement::Figures>& figures)
{
    if (! figures.has_value())
        return "null";

    juce::StringArray channels;
    for (const auto& channel : figures->channels)
        channels.add (ChannelJson (channel));

    juce::String strongest = "null";
    if (figures->strongest.has_value())
        strongest = JsonObject()
                        .Add ("frequencyHz", Number (figures->strongest->frequencyHz, 1))
                        .Add ("levelDb", Number (figures->strongest->levelDb))
                        .ToString();

    const auto& tempo = figures->tempo;
    const auto tempoJson =
        JsonObject()
            .Add ("bpm", Number (tempo.bpm))
            .Add ("confidence", Number (tempo.confidence))
            .Add ("reason", tempo.reason.isEmpty() ? juce::String ("null") : Quoted (tempo.reason))
            .ToString();

    return JsonObject()
        .Add ("samplePeakDbfs", Number (figures->samplePeakDbfs))
        .Add ("truePeakDbtp", Number (figures->truePeakDbtp))
        .Add ("integratedLufs", Number (figures->integratedLufs))
        .Add ("loudnessRangeLu", Number (figures->loudnessRangeLu))
        .Add ("maxMomentaryLufs", Number (figures->maxMomentaryLufs))
        .Add ("maxShortTermLufs", Number (figures->maxShortTermLufs))
        .Add ("strongestFrequency", strongest)
        .Add ("tempo", tempoJson)
        .Add ("channels", "[" + channels.joinIntoString (", ") + "]")
        .ToString();
}

/** A display value in dB, as the meter's readout converts it; none for nothing. */
std::optional<double> DisplayToDb (float display, float power)
{
    if (! (display > 0.0f))
        return std::nullopt;

    return VuMeter::DisplayToDb (display, power);
}

/** Whether a bar of this display value is drawn at least half a pixel tall. */
bool BarIsDrawn (const VuMeter& meter, float display)
{
    const float inner = (float) (meter.getHeight() - 2);
    return display * inner * meter.topScale.load() >= 0.5f;
}

/** Whether the meter draws a held line for this held value. */
bool HeldLineIsDrawn (float held) { return (double) held > 0.1; }
} // namespace

std::optional<double> AnalysisReport::Readout (const VuMeter& meter)
{
    if (! meter.PaintsOpaque()
        || ! (HeldLineIsDrawn (meter.heldPeak[0]) || HeldLineIsDrawn (meter.heldPeak[1])))
        return std::nullopt;

    return meter.heldPeakDb;
}

AnalysisReport::Meter AnalysisReport::Read (const VuMeter& meter)
{
    Meter reading;

    if (! meter.PaintsOpaque())
        return reading;

    const float power = meter.power.load();
    reading.readoutDb = Readout (meter);

    for (int ch = 0; ch < 2; ++ch)
    {
        if (HeldLineIsDrawn (meter.heldPeak[ch]))
            reading.heldPeakDb[ch] = DisplayToDb (meter.heldPeak[ch], power);

        if (BarIsDrawn (meter, meter.rmsDisplay[ch]))
            reading.rmsDb[ch] = DisplayToDb (meter.rmsDisplay[ch], power);

        if (BarIsDrawn (meter, meter.peakDisplay[ch]))
            reading.peakDb[ch] = DisplayToDb (meter.peakDisplay[ch], power);
    }

    return reading;
}

std::optional<AnalysisReport::Point> AnalysisReport::HighestPoint (const SpectrumView& view)
{
    // Point 0 averages the bins from 0 Hz up and is never drawn.
    int highest = 1;

    for (int i = 2; i < SpectrumView::numPoints; ++i)
        if (view.levels[i] > view.levels[highest])
            highest = i;

    if (! (view.levels[highest] > 0.0f))
        return std::nullopt;

    return Point { view.PointFrequency (highest), view.levels[highest] };
}

std::optional<AnalysisReport::Point> AnalysisReport::HighestTempo (const BpmCountView& view, double slowest,
                                                                   double fastest)
{
    std::optional<Point> highest;

    for (int i = 1; i < BpmCountView::numPoints; ++i)
    {
        const double bpm = 60.0 * view.PointFrequency (i);

        if (bpm >= slowest && bpm <= fastest && view.levels[i] > 0.0f
            && (! highest.has_value() || view.levels[i] > highest->level))
            highest = Point { bpm, view.levels[i] };
    }

    return highest;
}

juce::String AnalysisReport::ToJson() const
{
    const auto seconds = [this] (std::optional<juce::int64> samples) -> std::optional<double>
    {
        if (! samples.has_value())
            return std::nullopt;
        return (double) *samples / sampleRate;
    };

    juce::String truncation = "null";
    if (truncated.has_value())
        truncation = JsonObject()
                         .Add ("headerSamples", Count (truncated->headerSamples))
                         .Add ("dataSamples", Count (truncated->dataSamples))
                         .ToString();

    const auto editorAtEnd = JsonObject()
                                 .Add ("meters", JsonObject()
                                                     .Add ("main", MeterJson (main))
                                                     .Add ("harsh", MeterJson (harsh))
                                                     .Add ("sub", MeterJson (sub))
                                                     .ToString())
                                 .Add ("spectrumHighestPoint", PointJson (spectrum, "frequencyHz"))
                                 .Add ("tempoViewHighestPoint", PointJson (tempo, "bpm"))
                                 .ToString();

    const auto highest = JsonObject()
                             .Add ("main", Number (highestReadoutDb[0]))
                             .Add ("harsh", Number (highestReadoutDb[1]))
                             .Add ("sub", Number (highestReadoutDb[2]))
                             .ToString();

    // A failed input keeps its line, so that a batch's lines match its inputs one to one.
    const bool failed = error.has_value();
    const auto unlessFailed = [failed] (const juce::String& value)
    { return failed ? juce::String ("null") : value; };

    return JsonObject()
        .Add ("schemaVersion", juce::String (schemaVersion))
        .Add ("file", Quoted (file))
        .Add ("error", failed ? Quoted (*error) : juce::String ("null"))
        .Add ("format", unlessFailed (Quoted (format)))
        .Add ("sampleRate", unlessFailed (Number (sampleRate, 0)))
        .Add ("channels", unlessFailed (juce::String (channels)))
        .Add ("channelLayout", unlessFailed (Quoted (channelLayout)))
        .Add ("lengthSamples", unlessFailed (Count (lengthSamples)))
        .Add ("lengthSeconds", unlessFailed (Number (seconds (lengthSamples), 3)))
        .Add ("analysedSamples", unlessFailed (Count (analysedSamples)))
        .Add ("analysedSeconds", unlessFailed (Number (seconds (analysedSamples), 3)))
        .Add ("truncated", unlessFailed (truncation))
        .Add ("headerUnfinished", unlessFailed (headerUnfinished ? "true" : "false"))
        .Add ("samplesAfterHeaderEnd", unlessFailed (Count (samplesAfterHeaderEnd)))
        .Add ("measured", unlessFailed (MeasuredJson (measured)))
        .Add ("editorInput", unlessFailed (Quoted (editorInput)))
        .Add ("editorAtEnd", editorPlayed ? unlessFailed (editorAtEnd) : "null")
        .Add ("editorHighestReadoutDb", editorPlayed ? unlessFailed (highest) : "null")
        .ToString();
}

AnalysisReport AnalysisReport::Failure (const juce::String& given, const juce::String& reason)
{
    AnalysisReport report;
    report.file = given;
    report.error = reason;
    report.editorPlayed = false;
    return report;
}
