#include "BpmCountView.h"

BpmCountView::BpmCountView() = default;

BpmCountView::~BpmCountView() = default;

void BpmCountView::AnalyseFrame()
{
    const juce::ScopedLock lock (frameLock);
    TakeFrame();

    // Only the bins below 20 Hz are drawn: a few hundred of a transform of half a million.
    TransformLowBins (lowBins);
}

void BpmCountView::Draw (juce::Graphics& g)
{
    ViewPainter::PaintFrameView (g, *this,
                                 [] (int width, float lowest, float highest, auto&& drawTick)
                                 { ForEachAxisLabel (width, lowest, highest, drawTick); });
}
