#include "StandaloneWindow.h"

#include "InputStatus.h"
#include "PluginEditor.h"

namespace
{
/** Two inputs, no outputs. */
juce::Array<juce::StandalonePluginHolder::PluginInOuts> InputOnly()
{
    juce::Array<juce::StandalonePluginHolder::PluginInOuts> channels;
    channels.add ({ 2, 0 });
    return channels;
}

} // namespace

/** The bar and the editor under it; the editor sets the window's size limits. */
class StandaloneWindow::Content : public juce::Component, private juce::ChangeListener
{
public:
    Content (juce::StandalonePluginHolder& holderToUse)
        : holder (holderToUse)
        , editor (holder.processor->createEditorIfNeeded())
    {
        settingsButton.onClick = [this] { ShowSettings(); };
        status.setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (settingsButton);
        addAndMakeVisible (status);
        addAndMakeVisible (editor.get());
        setSize (editor->getWidth(), editor->getHeight() + barHeight);

        holder.deviceManager.addChangeListener (this);
        changeListenerCallback (nullptr);
    }

    ~Content() override
    {
        holder.deviceManager.removeChangeListener (this);
        holder.processor->editorBeingDeleted (editor.get());
    }

    juce::AudioProcessorEditor& Editor() { return *editor; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff303030)); }

    void resized() override
    {
        auto area = getLocalBounds();
        auto bar = area.removeFromTop (barHeight).reduced (4, 3);
        settingsButton.setBounds (bar.removeFromLeft (110));
        status.setBounds (bar.withTrimmedLeft (8));
        editor->setBounds (area);
    }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        status.setText (InputStatus::Describe (holder.deviceManager.getCurrentAudioDevice()),
                        juce::dontSendNotification);
        holder.saveAudioDeviceState();
    }

    void ShowSettings()
    {
        // Inputs only, one or two channels; no outputs, no MIDI.
        auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (holder.deviceManager, 1, 2, 0,
                                                                              0, false, false, true, false);
        selector->setSize (500, 360);

        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned (selector.release());
        options.dialogTitle = "Audio input";
        options.dialogBackgroundColour = juce::Colour (0xff303030);
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = false;
        options.launchAsync();
    }

    juce::StandalonePluginHolder& holder;
    juce::TextButton settingsButton { "Audio input..." };
    juce::Label status;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

StandaloneWindow::StandaloneWindow (juce::PropertySet& settings)
    : DocumentWindow (JucePlugin_Name, juce::Colour (0xff303030),
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton)
    , holder (&settings, false, {}, nullptr, InputOnly())
{
    // Settings from a version that played its input back may still ask for the input to be muted.
    holder.getMuteInputValue().setValue (false);

    auto content = std::make_unique<Content> (holder);
    const auto* limits = content->Editor().getConstrainer();
    setUsingNativeTitleBar (true);
    setContentOwned (content.release(), true);

    if (limits != nullptr)
        setResizeLimits (limits->getMinimumWidth(), limits->getMinimumHeight() + barHeight,
                         limits->getMaximumWidth(), limits->getMaximumHeight() + barHeight);

    setResizable (true, false);
    centreWithSize (getWidth(), getHeight());
}

StandaloneWindow::~StandaloneWindow()
{
    // The editor goes before its processor, which the holder owns.
    clearContentComponent();
}

void StandaloneWindow::closeButtonPressed() { juce::JUCEApplication::quit(); }
