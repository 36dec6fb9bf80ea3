#include "LoudnessPicture.h"

#include <cmath>
#include <optional>

namespace
{
const juce::Colour background (0xff101010), grid (0xff303030), text (0xffb0b0b0), momentary (0xff6f9020),
    shortTerm (0xffbbff00), integrated (0xffffffff), target (0xffff9000), over (0xffff3010);

juce::String Db (double value, int decimals = 1)
{
    return (value > 0.0 ? "+" : "") + juce::String (value, decimals);
}

/** The step between labelled times: the shortest of the usual ones that leaves 90 pixels or
    more between labels. */
double TimeStep (double seconds, int width)
{
    for (const double step :
         { 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0 })
        if (seconds / step <= width / 90.0)
            return step;
    return 7200.0;
}

juce::String Title (const juce::String& name, const FileMeasurement::Figures& f)
{
    juce::StringArray parts { name };
    if (f.integratedLufs.has_value())
        parts.add ("integrated " + Db (*f.integratedLufs) + " LUFS");
    if (f.loudnessRangeLu.has_value())
        parts.add ("range " + juce::String (*f.loudnessRangeLu, 1) + " LU");
    if (f.maxShortTermLufs.has_value())
        parts.add ("max short-term " + Db (*f.maxShortTermLufs) + " LUFS");
    if (f.truePeakDbtp.has_value())
        parts.add ("true peak " + Db (*f.truePeakDbtp) + " dBTP");
    return parts.joinIntoString ("   ");
}
} // namespace

juce::String LoudnessPicture::Clock (double seconds)
{
    const auto whole = (long long) std::floor (seconds + 0.5);
    const auto h = whole / 3600, m = (whole / 60) % 60, s = whole % 60;
    const auto two = [] (long long v) { return juce::String (v).paddedLeft ('0', 2); };
    return h > 0 ? juce::String (h) + ":" + two (m) + ":" + two (s) : juce::String (m) + ":" + two (s);
}

juce::Image LoudnessPicture::Draw (const juce::String& name, const FileMeasurement::Figures& figures,
                                   const Settings& settings)
{
    juce::Image image (juce::Image::RGB, settings.width, settings.height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setFont (12.0f);

    const auto& series = figures.series;
    const double length = series.empty() ? 0.0 : series.back().seconds;
    const juce::Rectangle<int> plot (56, 28, settings.width - 56 - 14, settings.height - 28 - 24);

    // From 3 dB above the loudest momentary reading (5 dB steps), 45 dB down.
    double loudest = settings.targetLufs;
    for (const auto& step : series)
        loudest = std::max (loudest, step.momentaryLufs.value_or (loudest));
    const double top = 5.0 * std::ceil ((loudest + 3.0) / 5.0), bottom = top - 45.0;

    const auto y = [&] (double lufs)
    { return (float) plot.getY() + (float) ((top - lufs) / (top - bottom)) * (float) plot.getHeight(); };
    const auto x = [&] (double seconds)
    {
        return (float) plot.getX()
               + (length > 0.0 ? (float) (seconds / length) : 0.0f) * (float) plot.getWidth();
    };

    // Grid and scales.
    for (double lufs = top; lufs >= bottom; lufs -= 5.0)
    {
        g.setColour (grid);
        g.drawHorizontalLine ((int) y (lufs), (float) plot.getX(), (float) plot.getRight());
        g.setColour (text);
        g.drawText (Db (lufs, 0), 0, (int) y (lufs) - 7, plot.getX() - 6, 14, juce::Justification::right);
    }
    g.drawText ("LUFS", 0, 4, plot.getX() - 6, 16, juce::Justification::right);

    const double step = TimeStep (length, plot.getWidth());
    for (double t = 0.0; t <= length + 1.0e-9 && length > 0.0; t += step)
    {
        g.setColour (grid);
        g.drawVerticalLine ((int) x (t), (float) plot.getY(), (float) plot.getBottom());
        g.setColour (text);
        g.drawText (Clock (t), (int) x (t) - 40, plot.getBottom() + 5, 80, 14, juce::Justification::centred);
    }

    g.saveState();
    g.reduceClipRegion (plot);

    // The momentary and short-term loudness as lines; where a column of pixels holds several
    // momentary readings, the range they span.
    const int columns = plot.getWidth();
    std::vector<float> low ((size_t) columns, 1.0e9f), high ((size_t) columns, -1.0e9f);
    juce::Path momentaryLine, shortTermLine;
    bool drawingMomentary = false, drawingShortTerm = false;

    const auto extend = [&] (juce::Path& path, bool& drawing, std::optional<double> lufs, double seconds)
    {
        if (! lufs.has_value() || *lufs < bottom - 20.0)
        {
            drawing = false;
            return;
        }

        const juce::Point<float> point (x (seconds), y (*lufs));
        drawing ? path.lineTo (point) : path.startNewSubPath (point);
        drawing = true;
    };

    for (const auto& s : series)
    {
        extend (momentaryLine, drawingMomentary, s.momentaryLufs, s.seconds);
        extend (shortTermLine, drawingShortTerm, s.shortTermLufs, s.seconds);

        const int column = juce::jlimit (0, columns - 1, (int) (x (s.seconds) - (float) plot.getX()));
        if (s.momentaryLufs.has_value())
        {
            low[(size_t) column] = std::min (low[(size_t) column], (float) *s.momentaryLufs);
            high[(size_t) column] = std::max (high[(size_t) column], (float) *s.momentaryLufs);
        }
    }

    g.setColour (momentary);
    g.strokePath (momentaryLine, juce::PathStrokeType (1.0f));
    for (int column = 0; column < columns; ++column)
        if (high[(size_t) column] > low[(size_t) column])
            g.fillRect (juce::Rectangle<float> ((float) (plot.getX() + column), y (high[(size_t) column]),
                                                1.0f, y (low[(size_t) column]) - y (high[(size_t) column])));

    g.setColour (shortTerm);
    g.strokePath (shortTermLine, juce::PathStrokeType (1.5f));

    // The integrated loudness and the target, as dashed lines with their values.
    const auto dashed = [&] (double lufs, juce::Colour colour, const juce::String& label)
    {
        const float dashes[] { 6.0f, 4.0f };
        g.setColour (colour);
        g.drawDashedLine (
            juce::Line<float> ((float) plot.getX(), y (lufs), (float) plot.getRight(), y (lufs)), dashes, 2);
        g.drawText (label, plot.getRight() - 200, (int) y (lufs) - 16, 196, 14, juce::Justification::right);
    };

    dashed (settings.targetLufs, target, "target " + Db (settings.targetLufs) + " LUFS");
    if (figures.integratedLufs.has_value())
        dashed (*figures.integratedLufs, integrated, "integrated " + Db (*figures.integratedLufs) + " LUFS");

    // True peaks above the ceiling, along the top.
    const double ceiling = std::pow (10.0, settings.ceilingDbtp / 20.0);
    g.setColour (over);
    bool anyOver = false;
    for (size_t i = 0; i < series.size(); ++i)
    {
        if (series[i].truePeak <= ceiling)
            continue;

        const float from = x (i == 0 ? 0.0 : series[i - 1].seconds), to = x (series[i].seconds);
        g.fillRect (juce::Rectangle<float> (from, (float) plot.getY(), std::max (2.0f, to - from), 6.0f));
        anyOver = true;
    }

    g.restoreState();

    // Title and legend.
    g.setColour (text);
    g.drawText (Title (name, figures), plot.getX(), 4, plot.getWidth(), 16, juce::Justification::left);

    const int legendY = plot.getBottom() - 18;
    const auto legend = [&] (int slot, juce::Colour colour, const juce::String& label)
    {
        const int left = plot.getX() + 8 + slot * 150;
        g.setColour (colour);
        g.fillRect (left, legendY + 5, 14, 3);
        g.setColour (text);
        g.drawText (label, left + 18, legendY, 130, 14, juce::Justification::left);
    };
    legend (0, momentary, "momentary (400 ms)");
    legend (1, shortTerm, "short-term (3 s)");
    if (anyOver)
        legend (2, over, "true peak above " + Db (settings.ceilingDbtp, 0) + " dBTP");

    return image;
}
