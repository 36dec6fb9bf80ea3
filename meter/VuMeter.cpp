#include "VuMeter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
float Clamp (float value, float low, float high) { return std::min (std::max (value, low), high); }
} // namespace

VuMeter::VuMeter() = default;

VuMeter::~VuMeter() = default;

void VuMeter::Configure (const Parameters& parameters, float sampleRate)
{
    inputWeight.store (parameters.k / sampleRate);
    memoryWeight.store (1.0f - parameters.k / sampleRate);
    holdLength.store (parameters.holdLength);
    falloff.store (parameters.falloff);
    power.store (parameters.power);
    topDb.store (parameters.topDb);
    topScale.store (parameters.topScale);
    configured.store (true);
}

void VuMeter::Refresh()
{
    const float displayPower = power.load (std::memory_order_relaxed);
    const float fall = falloff.load (std::memory_order_relaxed);
    const int hold = holdLength.load (std::memory_order_relaxed);

    float p[2];

    for (int ch = 0; ch < 2; ++ch)
        p[ch] = std::pow (peakSinceRefresh[ch].exchange (0.0f, std::memory_order_relaxed), displayPower);

    for (int ch = 0; ch < 2; ++ch)
    {
        peakDisplay[ch] = std::max (p[ch], std::max (peakDisplay[ch] - fall, 0.0f));

        if (p[ch] >= heldPeak[ch])
        {
            heldPeak[ch] = p[ch];
            holdCount[ch] = hold;
        }
        else if (holdCount[ch] > 0 && --holdCount[ch] == 0)
        {
            heldPeak[ch] = std::max (p[ch], 0.0f);

            // A hold that falls onto a fading tail holds that level in turn and falls again
            // later; without a new count it would stay there for ever.
            if (heldPeak[ch] > 0.0f)
                holdCount[ch] = hold;
        }
    }

    const float held = std::max (heldPeak[1], heldPeak[0]);
    heldPeakDb = held > 0.0f ? (float) DisplayToDb (held, displayPower) : -1000.0f;

    // The factor 2 makes a sine's RMS reading equal its peak reading.
    for (int ch = 0; ch < 2; ++ch)
        rmsDisplay[ch] =
            std::pow (std::sqrt (2.0f * meanSquare[ch].load (std::memory_order_relaxed)), displayPower);
}

bool VuMeter::PaintsOpaque() const { return getWidth() >= 2 && getHeight() >= 3 && configured.load(); }

VuMeter::Metrics VuMeter::Measure() const
{
    Metrics m;
    m.inner = (float) (getHeight() - 2);
    m.bottom = (float) ((getY() + getHeight()) - 1);
    m.scale = topScale.load (std::memory_order_relaxed);
    m.labelBase = m.bottom - 9.0f;
    m.scaleHeight = m.inner - 5.5f;
    return m;
}

void VuMeter::Paint (juce::Graphics& g)
{
    if (! PaintsOpaque())
        return;

    g.setColour (juce::Colour (0xff000000));
    g.fillRect (getX(), getY(), getWidth(), getHeight());

    const auto m = Measure();
    PaintBars (g, LayOutBars (m));

    g.setFont (11.0f);
    g.setColour (juce::Colour (0xffffffff));
    const int baseline = (int) m.labelBase;

    ForEachScaleLabel (m.inner, m.scaleHeight,
                       [&] (float dB)
                       { DrawLabelDb (g, dB, getX(), baseline, m.scaleHeight, (float) (getWidth() - 1)); });

    if (const int top = ReadoutTop (m); top >= 0)
        PaintReadout (g, top);
}

VuMeter::Bars VuMeter::LayOutBars (const Metrics& m) const
{
    const int w = getWidth();
    const float barWidth = std::floor (0.5f * (float) (w - 1) - 1.0f);
    const float left[2] = { (float) getX() + 1.0f, (float) getX() + barWidth + 2.0f };
    const float width[2] = { barWidth, w % 2 == 0 ? barWidth + 1.0f : barWidth };

    auto height = [&] (float v) { return Clamp (v * m.inner * m.scale, 0.0f, m.inner); };

    Bars bars;

    for (int ch = 0; ch < 2; ++ch)
    {
        const float yRms = m.bottom - height (rmsDisplay[ch]);
        const float yPeak = m.bottom - height (peakDisplay[ch]);

        // A band above the solid bar: darker when the RMS level stands above the peak level.
        bars.darkBand[ch] = yPeak > yRms;
        bars.band[ch] = bars.darkBand[ch] ? juce::Rectangle<float> (left[ch], yRms, width[ch], yPeak - yRms)
                                          : juce::Rectangle<float> (left[ch], yPeak, width[ch], yRms - yPeak);

        const float solidTop = std::max (yRms, yPeak);
        bars.solid[ch] = { left[ch], solidTop, width[ch], m.bottom - solidTop };

        bars.held[ch] = (double) heldPeak[ch] > 0.1;
        const float lineHeight =
            bars.held[ch] ? Clamp ((m.inner - 2.0f) * heldPeak[ch] * m.scale + 2.0f, 0.0f, m.inner) : 0.0f;
        bars.heldLine[ch] = { left[ch], m.bottom - lineHeight, width[ch], 2.0f };
    }

    return bars;
}

void VuMeter::PaintBars (juce::Graphics& g, const Bars& bars)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        g.setColour (juce::Colour (bars.darkBand[ch] ? 0xff183000 : 0xff587000));
        g.fillRect (bars.band[ch]);
    }

    g.setColour (juce::Colour (0xff709800));

    for (int ch = 0; ch < 2; ++ch)
        g.fillRect (bars.solid[ch]);

    g.setColour (juce::Colour (0xffff4000));

    for (int ch = 0; ch < 2; ++ch)
        if (bars.held[ch])
            g.fillRect (bars.heldLine[ch]);
}

int VuMeter::ReadoutTop (const Metrics& m) const
{
    float heldValue = 0.0f;
    bool anyHeldLine = false;

    for (const float held : heldPeak)
    {
        if ((double) held > 0.1)
        {
            heldValue = anyHeldLine ? std::max (heldValue, held) : held;
            anyHeldLine = true;
        }
    }

    if (! anyHeldLine)
        return -1;

    const float riding =
        m.labelBase - Clamp (heldValue * m.scaleHeight * m.scale, 0.0f, m.scaleHeight) - 11.0f + 3.0f;
    return std::max (getY() + 3, (int) riding);
}

void VuMeter::PaintReadout (juce::Graphics& g, int top)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%+.2f dB", (double) heldPeakDb);

    g.setColour (juce::Colour (heldPeakDb < 0.0f ? 0xffbbff00 : 0xffff3010));
    g.drawFittedText (text, getX() + 2, top, getWidth() - 3, 11, juce::Justification::left, 1);
}

VuMeter::PaintKey VuMeter::Key (float displayScale) const
{
    const int exponent = std::ilogb (displayScale);
    const bool powerOfTwo = displayScale > 0.0f && std::ldexp (1.0f, exponent) == displayScale;

    // A power-of-two scale moves every edge exactly, so its rounding to the rasteriser's grid
    // decides the pixels; at any other scale the edges are kept whole.
    const auto edge = [&] (float y) -> std::int64_t
    {
        if (powerOfTwo)
            return juce::roundToInt (256.0f * (displayScale * y));

        std::uint32_t bits;
        std::memcpy (&bits, &y, sizeof (bits));
        return bits;
    };
    const auto bitsOf = [] (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    };

    PaintKey key {};
    key.opaque = PaintsOpaque();
    key.bounds = getBounds();
    key.bits[0] = bitsOf (power.load (std::memory_order_relaxed));
    key.bits[1] = bitsOf (topScale.load (std::memory_order_relaxed));

    if (! key.opaque)
        return key;

    const auto m = Measure();
    const auto bars = LayOutBars (m);
    int i = 0;

    for (int ch = 0; ch < 2; ++ch)
    {
        key.darkBand[ch] = bars.darkBand[ch];

        for (const auto& r : { bars.band[ch], bars.solid[ch] })
        {
            key.edges[i++] = edge (r.getY());
            key.edges[i++] = edge (r.getBottom());
        }

        key.edges[i++] = bars.held[ch] ? edge (bars.heldLine[ch].getY()) : -1;
        key.edges[i++] = bars.held[ch] ? edge (bars.heldLine[ch].getBottom()) : -1;
    }

    key.readoutTop = ReadoutTop (m);
    key.bits[2] = key.readoutTop >= 0 ? bitsOf (heldPeakDb) : 0u;
    return key;
}

bool VuMeter::PaintKey::operator== (const PaintKey& other) const
{
    return std::equal (std::begin (edges), std::end (edges), std::begin (other.edges))
           && std::equal (std::begin (bits), std::end (bits), std::begin (other.bits))
           && readoutTop == other.readoutTop && opaque == other.opaque && darkBand[0] == other.darkBand[0]
           && darkBand[1] == other.darkBand[1] && bounds == other.bounds;
}

int VuMeter::LabelTop (float dB, int baseline, float scaleHeight) const
{
    const float amplitude = std::pow (10.0f, dB / 20.0f);
    const float level = std::pow (amplitude, power.load (std::memory_order_relaxed)) * scaleHeight
                        * topScale.load (std::memory_order_relaxed);
    return (int) ((float) baseline - Clamp (level, 0.0f, scaleHeight));
}

void VuMeter::DrawLabelDb (juce::Graphics& g, float dB, int x, int baseline, float scaleHeight, float width)
{
    char text[32];

    if (dB < -1000.0f)
        std::snprintf (text, sizeof (text), "-inf");
    else if (std::abs (dB) < 0.0001f)
        std::snprintf (text, sizeof (text), "0 dB");
    else
        std::snprintf (text, sizeof (text), "%+.0f dB", (double) dB);

    g.drawFittedText (text, x, LabelTop (dB, baseline, scaleHeight), (int) (width - 2.0f), 11,
                      juce::Justification::right, 1);
}
