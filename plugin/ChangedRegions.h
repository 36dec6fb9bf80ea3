#pragma once

#include "meter/ZeltoMeter.h"

#include <vector>

/** What the editor showed at its last refresh, so that a refresh repaints only the regions whose
    pixels may have changed: each meter (its bars, held lines and readout) and the view. A
    refresh that changes nothing repaints nothing. Every region is painted whole from its own
    values, so the pixels are those a repaint of the whole editor gives.

    Threads: the message thread.
*/
class ChangedRegions
{
public:
    /** The regions whose pixels may differ from the last call's, painted at displayScale;
        every region at the first call and after Forget. */
    juce::RectangleList<int> Update (ZeltoMeter& engine, float displayScale = 1.0f);

    /** The next Update reports every region (after a resize, say). */
    void Forget() { known = false; }

private:
    static juce::Rectangle<int> ViewArea (ZeltoMeter& engine);
    static juce::RectangleList<int> Simplified (const juce::RectangleList<int>& regions);
    void ReadView (ZeltoMeter& engine, std::vector<float>& into) const;

    bool known = false;
    VuMeter::PaintKey meters[3] {};
    std::vector<float> view, fresh;
};
