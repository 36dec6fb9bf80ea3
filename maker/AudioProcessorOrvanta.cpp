#include "AudioProcessorOrvanta.h"

#include "LimitLanes.h"
#include "OrvantaSimd.h"
#include "SettingsDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace juce
{

namespace
{
std::uint32_t Bits (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

float FromBits (std::uint32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}
} // namespace

AudioProcessorOrvanta::AudioProcessorOrvanta (const BusesProperties& buses)
    : AudioProcessor (buses)
{
}

AudioProcessorOrvanta::~AudioProcessorOrvanta() = default;

void AudioProcessorOrvanta::prepareToPlay (double, int)
{
    preCalculatePending.store (true, std::memory_order_relaxed);
}

void AudioProcessorOrvanta::releaseResources() {}

void AudioProcessorOrvanta::ProcessPerBuffer (AudioBuffer<float>&, int) {}

// A value greater than the upper limit becomes the upper limit, then a value below the lower limit
// becomes the lower limit; both comparisons are false for NaN, which passes unchanged. The result
// is chosen by its bits, not by a float minimum or maximum: with denormals treated as zero (as
// the audio thread runs) those would turn a denormal into zero, and the pass-through would no
// longer be the input.
float AudioProcessorOrvanta::Limit (float value, float lower, float upper) noexcept
{
    std::uint32_t above = 0u - (std::uint32_t) (value > upper);
    OrvantaSimd::HideOrigin (above);
    std::uint32_t bits = (Bits (value) & ~above) | (Bits (upper) & above);
    std::uint32_t below = 0u - (std::uint32_t) (FromBits (bits) < lower);
    OrvantaSimd::HideOrigin (below);
    bits = (bits & ~below) | (Bits (lower) & below);
    return FromBits (bits);
}

void AudioProcessorOrvanta::LimitChannel (float* samples, int count, float lower, float upper) noexcept
{
    for (int i = LimitLanes::Limit (samples, count, lower, upper); i < count; ++i)
        samples[i] = Limit (samples[i], lower, upper);
}

AudioProcessorOrvanta::StereoSample AudioProcessorOrvanta::LimitStereo (float left, float right) noexcept
{
    // The asymmetric lower limits are deliberate: the left channel reaches down to -30.
    return { Limit (left, leftLower, upperLimit), Limit (right, rightLower, upperLimit) };
}

float AudioProcessorOrvanta::LimitMono (float sample) noexcept
{
    return Limit (sample, leftLower, upperLimit);
}

bool AudioProcessorOrvanta::TakePreCalculateDue() noexcept
{
    if (++preCalculateCounter >= preCalculateModulus)
        preCalculateCounter = 0;

    // The exchange keeps a request that arrives after the load for the next sample.
    const bool requested = preCalculatePending.load (std::memory_order_relaxed)
                           && preCalculatePending.exchange (false, std::memory_order_relaxed);

    if (! requested && preCalculateCounter != 0)
        return false;

    preCalculateCounter = 1;
    return true;
}

void AudioProcessorOrvanta::RunPreCalculates (int count)
{
    int remaining = count;

    if (remaining > 0 && preCalculatePending.load (std::memory_order_relaxed)
        && preCalculatePending.exchange (false, std::memory_order_relaxed))
    {
        preCalculateCounter = 1;
        PreCalculate();
        --remaining;
    }

    // From a count c the counter wraps, and the call is due, preCalculateModulus - c samples on.
    while (remaining > 0)
    {
        const int untilDue = preCalculateModulus - preCalculateCounter;

        if (remaining < untilDue)
        {
            preCalculateCounter += remaining;
            return;
        }

        remaining -= untilDue;
        preCalculateCounter = 1;
        PreCalculate();
    }
}

AudioProcessorOrvanta::BlockChannels AudioProcessorOrvanta::PrepareChannels (AudioBuffer<float>& buffer)
{
    const int totalIns = getTotalNumInputChannels();
    const int totalOuts = getTotalNumOutputChannels();
    const int numChannels = buffer.getNumChannels();

    // Without an output channel there is nothing to write to.
    if (totalOuts <= 0 || numChannels <= 0)
        return {};

    for (int channel = totalIns; channel < std::min (totalOuts, numChannels); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    BlockChannels channels;
    channels.stereo = totalOuts > 1 && numChannels > 1;
    channels.left = buffer.getWritePointer (0);
    channels.right = channels.stereo ? buffer.getWritePointer (1) : channels.left;
    return channels;
}

void AudioProcessorOrvanta::processBlock (AudioBuffer<float>& buffer, MidiBuffer&)
{
    const ScopedNoDenormals noDenormals;
    const BlockChannels channels = PrepareChannels (buffer);

    if (channels.left == nullptr)
        return;

    const int numSamples = buffer.getNumSamples();
    const bool stereo = channels.stereo;
    float* const left = channels.left;
    float* const right = channels.right;

    // A block longer than the loop's cap runs as several loops, so that every sample is limited.
    int start = 0;

    do
    {
        const int count = std::min (numSamples - start, maxLoopLength);
        ProcessPerBuffer (buffer, count);

        for (int i = start; i < start + count; ++i)
        {
            StereoSample in;

            if (stereo)
            {
                in = LimitStereo (left[i], right[i]);
            }
            else
            {
                const float x = LimitMono (left[i]);
                in = { x, x };
            }

            if (TakePreCalculateDue())
                PreCalculate();

            const StereoSample out = ProcessPerSample (in);
            left[i] = out.left;

            if (stereo)
                right[i] = out.right;
        }

        start += count;
    } while (start < numSamples);
}

void AudioProcessorOrvanta::AddPreset (const char* name, const char* settingsText)
{
    presets.push_back ({ String::fromUTF8 (name), String::fromUTF8 (settingsText) });
}

void AudioProcessorOrvanta::AddDefaultPresetIfNone()
{
    if (presets.empty())
        AddPreset ("Default", "");
}

int AudioProcessorOrvanta::getNumPrograms()
{
    AddDefaultPresetIfNone();
    return std::max ((int) presets.size(), 1);
}

int AudioProcessorOrvanta::getCurrentProgram() { return currentProgram; }

void AudioProcessorOrvanta::setCurrentProgram (int index)
{
    currentProgram = index;

    // A host that restores a state and then selects a program keeps the restored state: no
    // preset applies until a sample has been processed since the last load or prepare.
    if (preCalculatePending.load (std::memory_order_relaxed))
        return;

    if (getNumPrograms() < 2 || index == lastAppliedProgram)
        return;

    if (index < 0 || index >= (int) presets.size())
        return;

    lastAppliedProgram = index;

    const auto text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <settings " + presets[(size_t) index].settings + " />";

    // Factory presets are expected to be well formed; one that is not applies nothing.
    const auto element = SettingsDocument::ParseText (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (! element.has_value())
        return;

    XmlElement copy (element->tagName);

    for (const auto& attribute : element->attributes)
        copy.setAttribute (attribute.name, attribute.value);

    copyXmlToBinary (copy, presetScratch);
    setStateInformation (presetScratch.getData(), (int) presetScratch.getSize());
}

const String AudioProcessorOrvanta::getProgramName (int index)
{
    AddDefaultPresetIfNone();

    if (index < 0 || index >= (int) presets.size())
        return {};

    return presets[(size_t) index].name;
}

void AudioProcessorOrvanta::changeProgramName (int, const String&) { AddDefaultPresetIfNone(); }

void AudioProcessorOrvanta::RefreshDescriptiveSettings()
{
    const double rate = getSampleRate();
    const auto wholeRate = std::isfinite (rate) && std::abs (rate) < 9.0e18 ? (int64) rate : (int64) 0;

    settingsMap["plugin"] = getName();
    settingsMap["pluginversion"] = "293";
    settingsMap["date_modified"] = SettingsDocument::UtcTimestamp();
    settingsMap["daw"] = SettingsDocument::DawFromHostPath (
        File::getSpecialLocation (File::hostApplicationPath).getFullPathName());
    settingsMap["samplerate"] = String (wholeRate);
    settingsMap["username"] = SettingsDocument::UserFullName();
}

void AudioProcessorOrvanta::getStateInformation (MemoryBlock& destData)
{
    XmlElement element ("settings");
    RefreshDescriptiveSettings();

    // A parameter's value always comes from the live parameter, never from the map.
    for (auto* parameter : getParameters())
    {
        if (auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (parameter))
        {
            char value[32];
            std::snprintf (value, sizeof (value), "%.4f", (double) withId->getValue());
            element.setAttribute (withId->paramID, value);
            settingsMap.erase (withId->paramID);
        }
    }

    for (const auto& [key, value] : settingsMap)
        element.setAttribute (key, SettingsDocument::XmlCharactersOnly (value));

    copyXmlToBinary (element, destData);
}

void AudioProcessorOrvanta::setStateInformation (const void* data, int sizeInBytes)
{
    const auto element = SettingsDocument::Parse (data, sizeInBytes);

    if (element.has_value() && element->tagName.equalsIgnoreCase ("settings"))
    {
        // A well-formed document names each attribute once, so a map finds them in log time.
        std::map<String, String> attributes;

        for (const auto& attribute : element->attributes)
            attributes.emplace (attribute.name, attribute.value);

        for (auto* parameter : getParameters())
        {
            if (auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (parameter))
            {
                const auto found = attributes.find (withId->paramID);
                // Text that does not begin with a number reads as 0; NaN becomes 0 too.
                const auto value =
                    found != attributes.end() ? (float) found->second.getDoubleValue() : withId->getValue();
                withId->setValue (std::isnan (value) ? 0.0f : jlimit (0.0f, 1.0f, value));
            }
        }

        for (auto it = attributes.begin(); it != attributes.end();)
            it = it->first.isEmpty() || it->second.isEmpty() ? attributes.erase (it) : std::next (it);

        settingsMap = std::move (attributes);
    }

    preCalculatePending.store (true, std::memory_order_relaxed);
}

} // namespace juce
