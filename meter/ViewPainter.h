#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/** The analysis views' drawing: the black field, the filled curves of held and current values,
    the two reference lines, and the ticks and labels of their axes. The views themselves only
    capture, hand over and transform; this reads their display values.

    Threads: message thread (the editor's paint).
*/
class ViewPainter
{
public:
    /** A 1-pixel outline of the bounds and the black field inside it. */
    static void PaintBackground (juce::Graphics& g, juce::Rectangle<int> bounds);

    /** Fills the area under values[1 .. count - 1] across the field. Point 0 is never drawn: the
        left edge repeats point 1. mapY turns a value into a vertical position. */
    template <typename ValueAt, typename MapY>
    static void FillCurve (juce::Graphics& g, juce::Rectangle<int> bounds, int count, juce::Colour colour,
                           ValueAt&& valueAt, MapY&& mapY)
    {
        const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
        const float bottom = (float) (y + h - 1);
        juce::Path path;
        path.startNewSubPath ((float) (x + 1), bottom);
        path.lineTo ((float) (x + 1), mapY (valueAt (1)));

        for (int i = 1; i < count; ++i)
            path.lineTo ((float) (x + 1 + (i * (w - 2)) / (count - 1)), mapY (valueAt (i)));

        path.lineTo ((float) (x + w - 1), bottom);
        path.closeSubPath();

        // The rasteriser's coverage at the field's edges depends on the clip it is given; fixing
        // the clip to the field makes a repaint of the field alone give the whole window's pixels.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (bounds);
        g.setColour (colour);
        g.fillPath (path);
    }

    /** The field of a view of linear levels: background, the area under the held peaks, the
        reference lines and the area under the levels over them. */
    template <typename PeakAt, typename LevelAt>
    static void PaintCurves (juce::Graphics& g, juce::Rectangle<int> bounds, int count, PeakAt&& peakAt,
                             LevelAt&& levelAt)
    {
        PaintBackground (g, bounds);
        auto y = [bounds] (float level) { return LinearY (level, bounds); };
        FillCurve (g, bounds, count, juce::Colour (0xff003020), peakAt, y);
        PaintReferenceLines (g, bounds);
        FillCurve (g, bounds, count, juce::Colour (0xff609000), levelAt, y);
    }

    /** The field of a spectrum or tempo view at its bounds: its held peaks and levels. */
    template <typename FrameView>
    static void PaintFrameCurves (juce::Graphics& g, const FrameView& view)
    {
        PaintCurves (
            g, view.getBounds(), FrameView::numPoints, [&view] (int i) { return view.peakMemory[i].peak; },
            [&view] (int i) { return view.levels[i]; });
    }

    /** A spectrum or tempo view at its bounds: its curves, then the axis whose labels
        forEachLabel (width, lowest, highest, drawTick) produces; nothing while the view has no
        buffers or no usable rate. */
    template <typename FrameView, typename ForEachLabel>
    static void PaintFrameView (juce::Graphics& g, FrameView& view, ForEachLabel&& forEachLabel)
    {
        const auto range = view.ReadRange();

        if (! range.drawable)
            return;

        const auto bounds = view.getBounds();
        PaintFrameCurves (g, view);
        g.setFont (juce::Font ("Arial", 10.105f, juce::Font::bold));

        forEachLabel (
            bounds.getWidth(), range.minFrequency, range.maxFrequency,
            [&] (float xr, float step, const juce::String& text, bool upper)
            { DrawTick (g, bounds, xr, step, upper ? 20.21f : 10.105f, 40.42f, 10, text.toRawUTF8()); });
    }

    /** A level of 0 at the inner bottom, 1 at the inner top, linear between. */
    static float LinearY (float level, juce::Rectangle<int> bounds)
    {
        const float inner = (float) (bounds.getHeight() - 2);
        return level * -inner + inner + (float) (bounds.getY() + 1);
    }

    /** The lines at levels 0.75 and 0.5, on pixel centres. */
    static void PaintReferenceLines (juce::Graphics& g, juce::Rectangle<int> bounds);

    /** One tick of an axis and its label, centred in a box one step to either side of it.
        xr is relative to the view's left edge; rowOffset is the label's height above the bottom
        edge; tickTop the tick's top above it. */
    static void DrawTick (juce::Graphics& g, juce::Rectangle<int> bounds, float xr, float step,
                          float rowOffset, float tickTop, int boxHeight, const char* text);

    /** The ticks of a logarithmic frequency axis: candidates every width / round(width / 23)
        pixels from 11.5, each snapped by snap (frequency to tick frequency); a tick is drawn only
        more than 10 pixels right of the last one, and rows alternate between drawn ticks.
        Calls fn (xr, step, tickFrequency, upperRow), xr from the view's left edge. */
    template <typename Snap, typename Fn>
    static void ForEachTick (int width, float lowest, float highest, Snap&& snap, Fn&& fn)
    {
        const float w = (float) width;

        if (w - 5.75f < 11.5f)
            return;

        const float n = Round (w / 23.0f);
        const float step = w / n;
        const float lnMin = std::log (lowest);
        const float lnRange = std::log (highest) - lnMin;
        float lastX = -100.0f;
        bool upper = false;

        for (float position = 11.5f; position <= w - 5.75f; position += step)
        {
            const double tick = snap (std::exp (lnRange * position / w + lnMin));
            const float xr = (std::log ((float) tick) - lnMin) / lnRange * w;

            if (xr > lastX + 10.0f)
            {
                fn (xr, step, tick, upper);
                lastX = xr;
                upper = ! upper;
            }
        }
    }

    /** Half away from zero, as every position and number on the axes is rounded. */
    static float Round (float value) { return std::round (value); }
};
