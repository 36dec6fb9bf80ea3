/*
 * Draws flat, offset buttons and rotary knobs with step marks, and resolves every font to an
 * installed family. The constructor points the global juce_getTypefaceForFont hook at
 * ResolveTypeface, so all text, not only this class's components, goes through it. ResolveTypeface
 * asks the default look and feel's base lookup first, and builds a substitute family and style
 * only when the result's family is not installed. drawButtonText places its text in ButtonTextBox,
 * whose insets come from the font height and the button's connected edges.
 */
#include "OrvantaLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace juce
{
// Every font's typeface is looked up through this hook, which JUCE points at the default look
// and feel; it is redirected here so that missing families resolve for all text.
using GetTypefaceForFont = Typeface::Ptr (*) (const Font&);
extern GetTypefaceForFont juce_getTypefaceForFont;
} // namespace juce

namespace
{
// A free function with the hook's signature that forwards to the static resolver, which needs no
// instance.
juce::Typeface::Ptr ResolveThroughDefault (const juce::Font& font)
{
    return OrvantaLookAndFeel::ResolveTypeface (font);
}

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, where a cast would
// give 2 and -2.
int RoundHalfAway (float value) { return (int) std::lround (value); }
} // namespace

OrvantaLookAndFeel::OrvantaLookAndFeel()
{
    // Buttons use this height, and labels take 0.8 of it, which is 12.8.
    buttonFontHeight = 16.0f;
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffa0a0a0));
    // The name is set on the default look and feel, not on this one, because ResolveTypeface
    // resolves placeholder names through the default one.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ("Helvetica");

    // Constructing any look and feel resets the hook, so it is set again after ours exists.
    juce::juce_getTypefaceForFont = ResolveThroughDefault;
}

OrvantaLookAndFeel::~OrvantaLookAndFeel() = default;

juce::String OrvantaLookAndFeel::InstalledFamilyFor (const juce::String& family)
{
    // The installed list is read once, on the first call; a family installed after that is not
    // seen.
    static const juce::StringArray installed = juce::Font::findAllTypefaceNames();

    if (installed.contains (family))
        return family;

    // Liberation Sans and Arial have the metrics of the two families the design names; Segoe UI is
    // on every Windows, so no system falls through to whatever font happens to be listed first.
    for (const auto* candidate :
         { "Liberation Sans", "Arial", "Arimo", "DejaVu Sans", "FreeSans", "Noto Sans", "Segoe UI" })
        if (installed.contains (candidate))
            return candidate;

    // With no candidate installed, the first listed family is used; with nothing installed at all,
    // the requested name comes back unchanged.
    return installed.isEmpty() ? family : installed[0];
}

juce::Typeface::Ptr OrvantaLookAndFeel::ResolveTypeface (const juce::Font& font)
{
    // The default look and feel resolves the placeholder names ("<Sans-Serif>") to the family
    // it was given; what it returns carries the family it asked for. The base implementation is
    // called directly so that a default look and feel of this class cannot recurse.
    auto typeface = juce::LookAndFeel::getDefaultLookAndFeel().LookAndFeel::getTypefaceForFont (font);
    // When the default lookup gives no typeface, the name the font asked for is checked instead.
    const auto family = typeface != nullptr ? typeface->getName() : font.getTypefaceName();
    const auto installedFamily = InstalledFamilyFor (family);

    if (typeface != nullptr && installedFamily == family)
        return typeface;

    juce::Font substitute (font);
    substitute.setTypefaceName (installedFamily);

    const auto styles = juce::Font::findAllTypefaceStyles (installedFamily);

    // A style the substitute family lacks becomes Regular if it has one, else its first listed
    // style.
    if (! styles.contains (font.getTypefaceStyle()))
        substitute.setTypefaceStyle (styles.contains ("Regular") ? juce::String ("Regular") : styles[0]);

    return juce::Typeface::createSystemTypefaceFor (substitute);
}

juce::Typeface::Ptr OrvantaLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return ResolveTypeface (font);
}

void OrvantaLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool, bool shouldDrawButtonAsDown)
{
    // For a 100 by 30 button the black shadow is (2, 2, 98, 28); the face is the same rectangle
    // moved up and left by the lift, at (0, 0), or at (1, 1) when pressed.
    const auto shadow = button.getLocalBounds().withTrimmedLeft (2).withTrimmedTop (2);
    g.setColour (juce::Colours::black);
    g.fillRect (shadow);

    const int lift = shouldDrawButtonAsDown ? 1 : 2;
    g.setColour (juce::Colour (button.getToggleState() ? 0xff808080 : 0xff484848));
    g.fillRect (shadow.translated (-lift, -lift));
}

juce::Font OrvantaLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (buttonFontHeight);
}

juce::Rectangle<int> OrvantaLookAndFeel::ButtonTextBox (juce::TextButton& button, bool down)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    const auto font = getTextButtonFont (button, h);

    // For a 100 by 24 button with the 16-pixel font: fontPixels is 10, cornerSize 12, each
    // unconnected side indents min(10, 8) = 8 and yIndent is min(4, 7) = 4. That gives a box at
    // (9, 5) of 84 by 12, or at (11, 7) when pressed.
    const int fontPixels = RoundHalfAway (font.getHeight() * 0.6f);
    const int cornerSize = std::min (w, h) / 2;
    // A side joined to a neighbour divides the corner size by four, not two, so the text can sit
    // nearer that edge.
    const int leftIndent = std::min (fontPixels, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = std::min (fontPixels, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int yIndent = std::min (4, RoundHalfAway ((float) h * 0.3f));
    const int shift = down ? 2 : 0;

    return { leftIndent + 1 + shift, yIndent + 1 + shift, w - leftIndent - rightIndent, h - 2 * yIndent - 4 };
}

void OrvantaLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool,
                                         bool shouldDrawButtonAsDown)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    const auto colour = ! button.isEnabled() ? 0xffa0a0a0 : button.getToggleState() ? 0xffffffff : 0xffb0b0b0;
    g.setColour (juce::Colour (colour));

    const auto box = ButtonTextBox (button, shouldDrawButtonAsDown);

    // A button too narrow for both indents gets a box of zero or negative width and draws no text.
    if (box.getWidth() > 0)
        g.drawFittedText (button.getButtonText(), box, juce::Justification::centred, 2);
}

juce::Font OrvantaLookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont().withHeight (buttonFontHeight * 0.8f);
}

void OrvantaLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                           juce::Slider& slider)
{
    // A 100 by 100 area gives radius 40, unit 1.6 and a centre 6 pixels below the middle.
    const double radius = std::min (0.4 * width, 0.4 * height);
    const double unit = 0.04 * radius;
    const double cx = x + 0.5 * width;
    const double cy = y + 0.5 * height + 6.0;
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto centre = juce::Point<float> ((float) cx, (float) cy);

    // Raised marks are drawn first, then the sunken pass draws narrower translucent marks over the
    // same positions.
    AddSteps (g, slider, rotaryStartAngle, rotaryEndAngle, radius, unit, cx, cy, (float) (0.1 * radius),
              true);
    AddSteps (g, slider, rotaryStartAngle, rotaryEndAngle, radius, unit, cx, cy, (float) (0.1 * radius),
              false);

    auto circle = [&centre] (double diameter)
    {
        juce::Path path;
        path.addEllipse (juce::Rectangle<float> ((float) diameter, (float) diameter).withCentre (centre));
        return path;
    };

    const auto ring = circle (2.04 * radius);
    g.setColour (juce::Colour (0xff000000));
    g.strokePath (ring, juce::PathStrokeType ((float) (0.5 * unit), juce::PathStrokeType::mitered,
                                              juce::PathStrokeType::butt));
    // The ring's faint shadow is offset upward, and the knob and pointer shadows below are offset
    // downward.
    juce::DropShadow (juce::Colour (0x50000000), std::max ((int) (0.5 * unit), 1), { 0, -(int) unit })
        .drawForPath (g, ring);

    const auto knob = circle (1.6 * radius);
    juce::DropShadow (juce::Colour (0xff000000), std::max ((int) unit, 1), { 0, (int) unit })
        .drawForPath (g, knob);
    g.setColour (juce::Colour (0xffffffff));
    // White one pixel up and black one pixel down, covered by the gradient at the centre, leave a
    // light top rim and a dark bottom rim.
    g.fillPath (knob, juce::AffineTransform::translation (0.0f, -1.0f));
    g.setColour (juce::Colour (0xff000000));
    g.fillPath (knob, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa0a0a0), (float) cx,
                                             (float) (cy - 0.6 * radius), juce::Colour (0xff707070),
                                             (float) cx, (float) (cy + radius + 0.1), true));
    g.fillPath (knob);

    juce::Path pointer;
    // The pointer is built upright about the origin: with radius 40 and unit 1.6 it spans y from
    // -28.8 to -12.8. It is then rotated to the value's angle and moved to the centre.
    pointer.addRectangle ((float) (-1.5 * unit), (float) (2.0 * unit - 0.8 * radius), (float) (3.0 * unit),
                          (float) (0.4 * radius));
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated ((float) cx, (float) cy));
    juce::DropShadow (juce::Colour (0xff000000), std::max ((int) (0.5 * unit), 1), { 0, (int) unit })
        .drawForPath (g, pointer);
    g.setColour (juce::Colour (0xfff0f0f0));
    g.fillPath (pointer);
}

void OrvantaLookAndFeel::AddSteps (juce::Graphics& g, juce::Slider& slider, float startAngle, float endAngle,
                                   double radius, double unit, double centreX, double centreY,
                                   double stepLength, bool raised)
{
    // The step is the interval as a fraction of the range: an interval of 1 on 0 to 10 gives 0.1,
    // which is eleven marks.
    float step = (float) (slider.getInterval() / (slider.getMaximum() - slider.getMinimum()));

    // Steps too coarse or too fine to read (a continuous slider's interval is 0) become tenths.
    if (step > 0.79f || step < 0.019f)
        step = 0.1f;

    const double width = raised ? 0.707 * unit : 0.4 * unit;
    const double inner = -(radius - unit);

    // The bound of 1.01, not 1, absorbs float rounding in the repeated additions, so the mark at
    // the end angle is still drawn.
    for (float e = 0.0f; e <= 1.01f; e += step)
    {
        juce::Path mark;
        mark.addRectangle ((float) -width, (float) inner, (float) width, (float) stepLength);
        mark.applyTransform (juce::AffineTransform::rotation (startAngle + e * (endAngle - startAngle))
                                 .translated ((float) centreX, (float) centreY));

        if (raised)
        {
            // A raised mark gets a faint white shadow below it and is filled black; a sunken one
            // is only a translucent black fill.
            juce::DropShadow (juce::Colour (0x40ffffff), std::max ((int) (0.1 * unit), 1),
                              { 0, (int) (0.25 * unit) })
                .drawForPath (g, mark);
            g.setColour (juce::Colour (0xff000000));
        }
        else
        {
            g.setColour (juce::Colour (0x50000000));
        }

        g.fillPath (mark);
    }
}
