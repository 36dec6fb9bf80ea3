#include "ChangedRegions.h"

#include <algorithm>
#include <cstring>

juce::Rectangle<int> ChangedRegions::ViewArea (ZeltoMeter& engine)
{
    // The axis labels are centred on their ticks and reach past the field's sides, into the
    // margin on its left and the gap before the main meter.
    const auto field = engine.amplitudeHistogram.getBounds();
    return field.withLeft (0).withRight (std::max (field.getRight(), engine.mainMeter.getX()));
}

void ChangedRegions::ReadView (ZeltoMeter& engine, std::vector<float>& into) const
{
    // Everything the view's drawing reads: the mode, the bounds, the range and every level and
    // held level of the view the mode shows.
    const int mode = engine.analysisMode.load();
    const auto bounds = engine.amplitudeHistogram.getBounds();
    into.assign ({ (float) mode, (float) bounds.getX(), (float) bounds.getY(), (float) bounds.getWidth(),
                   (float) bounds.getHeight() });

    const auto add = [&] (auto& frames)
    {
        const auto range = frames.ReadRange();
        into.insert (into.end(), { range.drawable ? 1.0f : 0.0f, range.minFrequency, range.maxFrequency });
        into.insert (into.end(), std::begin (frames.levels), std::end (frames.levels));
        for (const auto& memory : frames.peakMemory)
            into.push_back (memory.peak);
    };

    switch (mode)
    {
        case 0:
        case 1:
        case 2:
            add (engine.midSpectrum);
            break;
        case 3:
            add (engine.sideSpectrum);
            break;
        case 4:
            // Where the curves pass rather than the bins: the bins fade by a hundredth at every
            // refresh and stay small numbers long after their place on the cube-root scale
            // stops moving.
            for (const auto& bin : engine.amplitudeHistogram.bins)
                into.push_back (AmplitudeHistogram::CurveY (bin.load (std::memory_order_relaxed), bounds));
            for (const auto& memory : engine.amplitudeHistogram.peakMemory)
                into.push_back (AmplitudeHistogram::CurveY (memory.peak, bounds));
            break;
        case 5:
            add (engine.bpmCountView);
            break;
        default:
            break;
    }
}

juce::RectangleList<int> ChangedRegions::Update (ZeltoMeter& engine, float displayScale)
{
    juce::RectangleList<int> changed;
    const VuMeter* current[] { &engine.mainMeter, &engine.harshMeter, &engine.subMeter };

    for (int i = 0; i < 3; ++i)
    {
        const auto values = current[i]->Key (displayScale);
        if (! known || values != meters[i])
        {
            changed.add (values.bounds);
            if (known)
                changed.add (meters[i].bounds);
        }
        meters[i] = values;
    }

    ReadView (engine, fresh);
    if (! known || fresh.size() != view.size()
        || std::memcmp (fresh.data(), view.data(), fresh.size() * sizeof (float)) != 0)
        changed.add (ViewArea (engine));
    std::swap (view, fresh);

    known = true;
    return Simplified (changed);
}

juce::RectangleList<int> ChangedRegions::Simplified (const juce::RectangleList<int>& regions)
{
    // The renderer fills through a clip of several rectangles more slowly than through one: when
    // the regions cover most of the rectangle around them, that rectangle is repainted instead.
    const auto box = regions.getBounds();
    std::int64_t covered = 0;
    for (const auto& r : regions)
        covered += (std::int64_t) r.getWidth() * r.getHeight();

    if (covered * 4 >= (std::int64_t) box.getWidth() * box.getHeight() * 3)
        return juce::RectangleList<int> (box);

    return regions;
}
