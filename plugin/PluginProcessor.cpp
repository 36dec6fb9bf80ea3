#include "PluginProcessor.h"

#include "PluginEditor.h"

#include <algorithm>
#include <cmath>

OrvantaZeltoMeterAudioProcessor::OrvantaZeltoMeterAudioProcessor()
    : AudioProcessorOrvanta (BusesProperties()
                                 .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

OrvantaZeltoMeterAudioProcessor::~OrvantaZeltoMeterAudioProcessor() = default;

const juce::String OrvantaZeltoMeterAudioProcessor::getName() const { return JucePlugin_Name; }

double OrvantaZeltoMeterAudioProcessor::getTailLengthSeconds() const { return 0.0; }

bool OrvantaZeltoMeterAudioProcessor::acceptsMidi() const { return false; }

bool OrvantaZeltoMeterAudioProcessor::producesMidi() const { return false; }

bool OrvantaZeltoMeterAudioProcessor::isMidiEffect() const { return false; }

bool OrvantaZeltoMeterAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* OrvantaZeltoMeterAudioProcessor::createEditor()
{
    // A host may open the editor before it prepares the processor (a standalone program without
    // an audio device always does): the engine then takes the rate the host announced, or the
    // last accepted one, so that the meters, scales and view are drawn from the first frame. The
    // first prepare configures it again at the host's rate, as any prepare does.
    if (! engine.IsConfigured())
        engine.Init ((float) (oversamplingFactor * TakeHostSampleRate()));

    auto* editor = new OrvantaZeltoMeterAudioProcessorEditor (*this);
    EditorOpened (*editor);
    return editor;
}

void OrvantaZeltoMeterAudioProcessor::EditorOpened (OrvantaZeltoMeterAudioProcessorEditor& editor)
{
    editors.push_back (&editor);
    openEditors.fetch_add (1);
}

void OrvantaZeltoMeterAudioProcessor::EditorClosing (OrvantaZeltoMeterAudioProcessorEditor& editor)
{
    const auto found = std::find (editors.begin(), editors.end(), &editor);

    if (found == editors.end())
        return;

    editors.erase (found);
    openEditors.fetch_sub (1);

    // The buttons live in the engine component: a window that stays open takes it over.
    if (engine.getParentComponent() == &editor && ! editors.empty())
        editors.back()->AdoptEngine();
}

bool OrvantaZeltoMeterAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

double OrvantaZeltoMeterAudioProcessor::TakeHostSampleRate()
{
    const double rate = getSampleRate();

    if (AcceptsSampleRate (rate))
    {
        acceptedSampleRate.store (rate);
        return rate;
    }

    return acceptedSampleRate.load();
}

void OrvantaZeltoMeterAudioProcessor::prepareToPlay (double, int)
{
    const double rate = TakeHostSampleRate();
    engine.Init ((float) (oversamplingFactor * rate));
    measuringSuspended.store (false);
}

void OrvantaZeltoMeterAudioProcessor::releaseResources() {}

void OrvantaZeltoMeterAudioProcessor::ConfigureIfAudioThreadCouldNot()
{
    if (! measuringSuspended.load())
        return;

    engine.Init ((float) (oversamplingFactor * TakeHostSampleRate()));
    measuringSuspended.store (false);
}

// The same as the base's per-sample loop, taken a block at a time: the limits, the PreCalculate
// turns, the countdown, the transport watch and the measuring chain give the values the loop
// gives, sample for sample.
void OrvantaZeltoMeterAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // The audio thread never waits for a configuration running elsewhere: without the guard the
    // block only passes through.
    const juce::ScopedTryLock guard (engine.configurationLock);
    measuringBlock = guard.isLocked();
    ReadTransport();

    const BlockChannels channels = PrepareChannels (buffer);

    if (channels.left == nullptr)
        return;

    const int numSamples = buffer.getNumSamples();
    float* const left = channels.left;
    float* const right = channels.right;
    int start = 0;

    do
    {
        const int count = std::min (numSamples - start, maxLoopLength);
        ProcessPerBuffer (buffer, count);
        LimitChannel (left + start, count, leftLower, upperLimit);

        if (channels.stereo)
            LimitChannel (right + start, count, rightLower, upperLimit);

        RunPreCalculates (count);
        MeasureRun (left + start, right + start, count);
        start += count;
    } while (start < numSamples);
}

void OrvantaZeltoMeterAudioProcessor::MeasureRun (const float* left, const float* right, int count)
{
    int measured = count;

    if (openEditors.load (std::memory_order_relaxed) > 0)
    {
        analysisCountdown = analysisAfterClose;
    }
    else
    {
        measured = std::max (0, std::min (analysisCountdown, count));
        analysisCountdown -= measured;
    }

    if (! measuringBlock || measured == 0)
        return;

    // An engine never configured has no filters, meter scales or views yet, and values measured
    // with the meters' construction defaults would be read with other scales afterwards. Only a
    // thread that may allocate can configure it: nothing is measured until one has.
    if (! engine.IsConfigured())
    {
        measuringSuspended.store (true, std::memory_order_relaxed);
        return;
    }

    // Within a block the position stands still, so after the first sample the watch can only
    // retry a reconfiguration that a busy view put off; those samples go one by one.
    int i = 0;

    while (i < measured)
    {
        WatchTransport();

        if (measuringSuspended.load (std::memory_order_relaxed))
            return;

        if (! (resetPending && blockPlaying))
            break;

        engine.MeasureBlock (left + i, right + i, 1);
        ++i;
    }

    engine.MeasureBlock (left + i, right + i, measured - i);
}

// Hosts report the position at the start of the block, so one query serves all its samples.
void OrvantaZeltoMeterAudioProcessor::ReadTransport()
{
    blockPosition = 0.0;
    blockPlaying = false;

    // Without a play head, or without a position, the host counts as stopped at 0.0.
    auto* head = getPlayHead();

    if (head == nullptr)
        return;

    const auto position = head->getPosition();

    if (! position.hasValue())
        return;

    if (const auto seconds = position->getTimeInSeconds(); seconds.hasValue() && std::isfinite (*seconds))
        blockPosition = *seconds;

    blockPlaying = position->getIsPlaying() || position->getIsRecording();
}

void OrvantaZeltoMeterAudioProcessor::WatchTransport()
{
    bool reconfigure = false;

    if (std::abs (blockPosition - lastTransportPosition) > 1.0)
    {
        resetPending = true;
        reconfigure = blockPlaying;
    }
    else
    {
        reconfigure = blockPlaying && resetPending;
    }

    lastTransportPosition = blockPosition;

    if (! reconfigure)
        return;

    switch (engine.InitFromAudioThread ((float) (oversamplingFactor * TakeHostSampleRate())))
    {
        case ZeltoMeter::AudioThreadInit::done:
            resetPending = false;
            break;
        case ZeltoMeter::AudioThreadInit::busy:
            // A view busy on the message thread defers the reconfiguration to a later sample.
            break;
        case ZeltoMeter::AudioThreadInit::needsNewBuffers:
            // Nothing is measured until a thread that may allocate has configured the engine.
            measuringSuspended.store (true, std::memory_order_relaxed);
            break;
    }
}

void OrvantaZeltoMeterAudioProcessor::PreCalculate() {}

// The block path above does all the work; this serves a caller of the base's per-sample hook.
OrvantaZeltoMeterAudioProcessor::StereoSample
    OrvantaZeltoMeterAudioProcessor::ProcessPerSample (StereoSample sample)
{
    MeasureRun (&sample.left, &sample.right, 1);
    return sample;
}

// The meter keeps no programs and no state. Its single program carries a name because
// hosts and validators reject a program without one.
int OrvantaZeltoMeterAudioProcessor::getNumPrograms() { return 1; }

int OrvantaZeltoMeterAudioProcessor::getCurrentProgram() { return 0; }

void OrvantaZeltoMeterAudioProcessor::setCurrentProgram (int) {}

const juce::String OrvantaZeltoMeterAudioProcessor::getProgramName (int) { return "Default"; }

void OrvantaZeltoMeterAudioProcessor::changeProgramName (int, const juce::String&) {}

void OrvantaZeltoMeterAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void OrvantaZeltoMeterAudioProcessor::setStateInformation (const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new OrvantaZeltoMeterAudioProcessor(); }
