#include "PluginEditor.h"

#include <chrono>
#include <cmath>

OrvantaZeltoMeterAudioProcessorEditor::OrvantaZeltoMeterAudioProcessorEditor (
    OrvantaZeltoMeterAudioProcessor& owner)
    : AudioProcessorEditor (owner)
    , meterProcessor (owner)
    , vBlankAttachment (this, [this] { Refresh (SteadyNanoseconds()); })
{
    setLookAndFeel (&lookAndFeel);
    setResizable (true, true);
    setSize (700, 450);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);

    meterProcessor.engine.setVisible (true);
    addChildComponent (meterProcessor.engine);
}

OrvantaZeltoMeterAudioProcessorEditor::~OrvantaZeltoMeterAudioProcessorEditor()
{
    meterProcessor.EditorClosing (*this);
    setLookAndFeel (nullptr);
}

void OrvantaZeltoMeterAudioProcessorEditor::AdoptEngine()
{
    meterProcessor.engine.setVisible (true);
    addChildComponent (meterProcessor.engine);
    resized();
}

std::int64_t OrvantaZeltoMeterAudioProcessorEditor::SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void OrvantaZeltoMeterAudioProcessorEditor::Refresh (std::int64_t nowNanoseconds)
{
    if (nowNanoseconds - lastRefreshTime < minimumRefreshInterval)
        return;

    lastRefreshTime = nowNanoseconds;
    CheckShowing (nowNanoseconds);

    // Another window of this processor refreshed the displays moments ago: this one only shows
    // them, so that two windows do not make the meters fall twice as fast.
    if (nowNanoseconds - meterProcessor.lastDisplayRefresh < minimumRefreshInterval)
    {
        RepaintChanged();
        return;
    }

    meterProcessor.lastDisplayRefresh = nowNanoseconds;
    meterProcessor.ConfigureIfAudioThreadCouldNot();
    meterProcessor.engine.Refresh();
    RepaintChanged();
}

void OrvantaZeltoMeterAudioProcessorEditor::CheckShowing (std::int64_t nowNanoseconds)
{
    if (showingChecked && nowNanoseconds - lastShowingCheck < showingCheckInterval)
        return;

    showingChecked = true;
    lastShowingCheck = nowNanoseconds;
    const bool nowShowing = isShowing();

    if (nowShowing && ! showing)
        changedRegions.Forget();

    showing = nowShowing;
}

void OrvantaZeltoMeterAudioProcessorEditor::RepaintChanged()
{
    if (! showing)
        return;

    // The meters and views are not components on screen: the editor repaints their regions.
    for (const auto& area : changedRegions.Update (meterProcessor.engine, displayScale))
        repaint (area);
}

void OrvantaZeltoMeterAudioProcessorEditor::resized()
{
    changedRegions.Forget();
    auto& engine = meterProcessor.engine;
    // Another window of this processor may hold the engine component; its bounds and buttons
    // are that window's.
    const bool holdsEngine = engine.getParentComponent() == this || engine.getParentComponent() == nullptr;

    if (holdsEngine)
        engine.setBounds (getLocalBounds());

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    engine.layoutWidth = width;
    engine.viewHeight = height - engine.buttonHeight - engine.margin;
    engine.halfViewHeight = 0.5f * engine.viewHeight;
    engine.meterWidth = std::round (std::sqrt (3.0f * width));

    const float margin = engine.margin;
    const float meterWidth = engine.meterWidth;
    const float meterColumn = engine.layoutWidth - meterWidth - margin;

    auto place = [] (juce::Component& component, float x, float y, float w, float h)
    { component.setBounds ((int) x, (int) y, (int) w, (int) h); };

    engine.SetViewBounds ({ (int) margin, (int) margin,
                            (int) (engine.layoutWidth - 2.0f * (meterWidth + margin) - 2.0f * margin),
                            (int) (engine.viewHeight - 2.0f * margin) });
    place (engine.mainMeter, engine.layoutWidth - 2.0f * (meterWidth + margin), margin, meterWidth,
           engine.viewHeight - 2.0f * margin);
    place (engine.harshMeter, meterColumn, margin + engine.labelHeight, meterWidth,
           engine.halfViewHeight - 3.0f * margin - engine.labelHeight);
    place (engine.subMeter, meterColumn, engine.halfViewHeight + engine.labelHeight, meterWidth,
           engine.halfViewHeight - margin - engine.labelHeight);

    if (! holdsEngine)
        return;

    float buttonX = margin;

    for (auto& button : engine.modeButtons)
    {
        place (button, buttonX, engine.viewHeight, 80.0f, engine.buttonHeight);
        buttonX += 80.0f;
    }
}

bool OrvantaZeltoMeterAudioProcessorEditor::LaidOutForThisSize() const
{
    const auto& engine = meterProcessor.engine;
    return engine.layoutWidth == (float) getWidth()
           && engine.viewHeight == (float) getHeight() - engine.buttonHeight - engine.margin;
}

void OrvantaZeltoMeterAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (! layoutDone || ! LaidOutForThisSize())
    {
        layoutDone = true;
        resized();
    }

    auto& engine = meterProcessor.engine;

    // A new display scale moves the edges on the device's pixel grid: everything is repainted.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (scale != displayScale)
    {
        displayScale = scale;
        changedRegions.Forget();
    }

    // The meters and the view paint over their whole bounds with opaque black first: the grey
    // beneath them would never be seen, and at large sizes filling it costs most of a paint.
    {
        const juce::Graphics::ScopedSaveState state (g);

        for (const auto& area : engine.OpaqueAreas())
            g.excludeClipRegion (area);

        g.fillAll (juce::Colour (0xff606060));
    }

    g.setFont (engine.labelHeight + 2.5f);
    g.setColour (juce::Colour (0xffffffff));

    const int labelX = (int) (engine.layoutWidth - engine.meterWidth - engine.margin);
    const int labelWidth = (int) engine.meterWidth;
    const int labelHeight = (int) engine.labelHeight;
    g.drawFittedText ("Harsh", labelX, (int) (engine.margin - 2.0f), labelWidth, labelHeight,
                      juce::Justification::centred, 0);
    g.drawFittedText ("Sub", labelX, (int) (engine.halfViewHeight - 2.0f), labelWidth, labelHeight,
                      juce::Justification::centred, 0);

    engine.PaintMeasurements (g);
}
