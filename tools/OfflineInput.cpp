#include "OfflineInput.h"

#include "DemoSignal.h"
#include "plugin/PluginProcessor.h"

std::unique_ptr<OfflineInput> OfflineInput::Demo (double sampleRate)
{
    auto input = std::make_unique<OfflineInput>();
    input->name = "demo";
    input->sampleRate = sampleRate;
    input->demo = DemoSignal::Render (sampleRate);
    input->channels = input->demo.getNumChannels();
    input->length = input->demo.getNumSamples();
    return input;
}

std::unique_ptr<OfflineInput> OfflineInput::Open (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = file.getFullPathName() + ": no such file";
        return nullptr;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = file.getFullPathName() + ": not a WAV, AIFF, FLAC or Ogg Vorbis file this tool can read";
        return nullptr;
    }

    // At a rate the plug-in does not accept it would measure at another one.
    if (! OrvantaZeltoMeterAudioProcessor::AcceptsSampleRate (reader->sampleRate))
    {
        error = file.getFullPathName() + ": sample rate " + juce::String (reader->sampleRate)
                + " Hz lies outside what the plug-in accepts (above 999 Hz)";
        return nullptr;
    }

    if (reader->lengthInSamples <= 0 || reader->numChannels == 0 || reader->numChannels > 2)
    {
        error = file.getFullPathName() + ": no audio, or more than two channels ("
                + juce::String (reader->numChannels) + ")";
        return nullptr;
    }

    auto input = std::make_unique<OfflineInput>();
    input->name = file.getFileName();
    input->stem = file.getFileNameWithoutExtension();
    input->sampleRate = reader->sampleRate;
    input->channels = (int) reader->numChannels;
    input->length = reader->lengthInSamples;
    input->reader = std::move (reader);
    return input;
}

void OfflineInput::Read (juce::AudioBuffer<float>& block, juce::int64 position)
{
    for (int done = 0; done < block.getNumSamples();)
    {
        const auto from = (position + done) % length;
        const int count = (int) std::min<juce::int64> (block.getNumSamples() - done, length - from);

        if (reader != nullptr)
            reader->read (&block, done, count, from, true, true);
        else
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.copyFrom (ch, done, demo, std::min (ch, demo.getNumChannels() - 1), (int) from, count);

        done += count;
    }
}
