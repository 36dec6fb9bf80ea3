#include "LoudnessPicture.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
const juce::Colour background (0xff101010), grid (0xff303030), text (0xffb0b0b0), momentary (0xff6f9020),
    shortTerm (0xffbbff00), integrated (0xffffffff), target (0xffff9000), over (0xffff3010);

/** Legend entries go in rows under the time axis, never over the data. */
constexpr int legendRowHeight = 16;

struct LegendEntry
{
    juce::Colour colour;
    juce::String label;
    bool dashed = false;
};

int LegendEntryWidth (const juce::Font& font, const LegendEntry& entry)
{
    return 18 + font.getStringWidth (entry.label) + 18;
}

int LegendRows (const juce::Font& font, const std::vector<LegendEntry>& entries, int width)
{
    int rows = 1, x = 0;
    for (const auto& entry : entries)
    {
        const int w = LegendEntryWidth (font, entry);
        if (x > 0 && x + w > width)
        {
            ++rows;
            x = 0;
        }
        x += w;
    }
    return rows;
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
        parts.add ("integrated " + LoudnessPicture::Db (*f.integratedLufs) + " LUFS");
    if (f.loudnessRangeLu.has_value())
        parts.add ("range " + juce::String (*f.loudnessRangeLu, 1) + " LU");
    if (f.maxShortTermLufs.has_value())
        parts.add ("max short-term " + LoudnessPicture::Db (*f.maxShortTermLufs) + " LUFS");
    if (f.truePeakDbtp.has_value())
        parts.add ("true peak " + LoudnessPicture::Db (*f.truePeakDbtp) + " dBTP");
    return parts.joinIntoString ("   ");
}
} // namespace

juce::String LoudnessPicture::Db (double value, int decimals)
{
    // A value that rounds to zero is written 0, never -0.
    // JUCE reads 0 decimal places as "as many as it takes".
    const auto magnitude = decimals > 0 ? juce::String (std::abs (value), decimals)
                                        : juce::String (std::llround (std::abs (value)));
    const bool zero = magnitude.removeCharacters ("0.").isEmpty();
    return (zero ? "" : value > 0.0 ? "+" : "-") + magnitude;
}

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

    // Past two readings a column, the momentary line would fill its range solid: it is drawn as
    // that range alone, under the short-term line.
    const int plotWidth = settings.width - 56 - 14;
    const bool momentaryAsRange = series.size() > 2 * (size_t) std::max (1, plotWidth);

    // Over the top: a true peak above the ceiling anywhere.
    const double ceiling = std::pow (10.0, settings.ceilingDbtp / 20.0);
    const bool anyOver = std::any_of (series.begin(), series.end(),
                                      [&] (const auto& step) { return step.truePeak > ceiling; });

    std::vector<LegendEntry> entries {
        { momentary, momentaryAsRange ? "momentary (400 ms), range" : "momentary (400 ms)" },
        { shortTerm, "short-term (3 s)" },
        { target, "target " + Db (settings.targetLufs) + " LUFS", true },
    };
    if (figures.integratedLufs.has_value())
        entries.push_back ({ integrated, "integrated " + Db (*figures.integratedLufs) + " LUFS", true });
    if (anyOver)
        entries.push_back ({ over, "true peak above " + Db (settings.ceilingDbtp, 0) + " dBTP" });

    const auto font = g.getCurrentFont();
    const int legendHeight = LegendRows (font, entries, plotWidth) * legendRowHeight;
    const juce::Rectangle<int> plot (56, 28, plotWidth, settings.height - 28 - 24 - legendHeight);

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
    if (! momentaryAsRange)
        g.strokePath (momentaryLine, juce::PathStrokeType (1.0f));
    for (int column = 0; column < columns; ++column)
        if (high[(size_t) column] > low[(size_t) column])
            g.fillRect (juce::Rectangle<float> ((float) (plot.getX() + column), y (high[(size_t) column]),
                                                1.0f, y (low[(size_t) column]) - y (high[(size_t) column])));

    g.setColour (shortTerm);
    g.strokePath (shortTermLine, juce::PathStrokeType (1.5f));

    // The target and the integrated loudness as dashed lines, named in the legend.
    const float dashes[] { 6.0f, 4.0f };
    const auto dashed = [&] (double lufs, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawDashedLine (
            juce::Line<float> ((float) plot.getX(), y (lufs), (float) plot.getRight(), y (lufs)), dashes, 2);
    };

    dashed (settings.targetLufs, target);
    if (figures.integratedLufs.has_value())
        dashed (*figures.integratedLufs, integrated);

    // True peaks above the ceiling, along the top.
    g.setColour (over);
    for (size_t i = 0; i < series.size(); ++i)
    {
        if (series[i].truePeak <= ceiling)
            continue;

        const float from = x (i == 0 ? 0.0 : series[i - 1].seconds), to = x (series[i].seconds);
        g.fillRect (juce::Rectangle<float> (from, (float) plot.getY(), std::max (2.0f, to - from), 6.0f));
    }

    g.restoreState();

    // Title, and the legend in rows under the time axis.
    g.setColour (text);
    g.drawText (Title (name, figures), plot.getX(), 4, plot.getWidth(), 16, juce::Justification::left);

    int legendX = 0, legendY = plot.getBottom() + 24;
    for (const auto& entry : entries)
    {
        const int w = LegendEntryWidth (font, entry);
        if (legendX > 0 && legendX + w > plot.getWidth())
        {
            legendX = 0;
            legendY += legendRowHeight;
        }

        const int left = plot.getX() + legendX;
        g.setColour (entry.colour);
        if (entry.dashed)
            g.drawDashedLine (juce::Line<float> ((float) left, (float) legendY + 7.5f, (float) left + 14.0f,
                                                 (float) legendY + 7.5f),
                              dashes, 2);
        else
            g.fillRect (left, legendY + 6, 14, 3);
        g.setColour (text);
        g.drawText (entry.label, left + 18, legendY, w - 18, 14, juce::Justification::left);
        legendX += w;
    }

    return image;
}
