#include "OfflineInput.h"

#include "DemoSignal.h"
#include "plugin/PluginProcessor.h"

std::unique_ptr<OfflineInput> OfflineInput::Demo (double sampleRate)
{
    auto input = std::make_unique<OfflineInput>();
    input->given = "demo";
    input->name = "demo";
    input->format = "built-in demo";
    input->sampleRate = sampleRate;
    input->demo = DemoSignal::Render (sampleRate);
    input->layout = ChannelLayout::Stereo();
    input->readableFrames = input->demo.getNumSamples();
    return input;
}

std::unique_ptr<OfflineInput> OfflineInput::Open (const juce::String& given, juce::String& error)
{
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (given);
    auto reader = SoundFileReader::Open (path, given, error);

    if (reader == nullptr)
        return nullptr;

    // At a rate the plug-in does not accept it would measure at another one.
    if (! OrvantaZeltoMeterAudioProcessor::AcceptsSampleRate (reader->sampleRate))
    {
        error = given + ": sample rate " + juce::String (reader->sampleRate)
                + " Hz lies outside what the plug-in accepts (above 999 Hz)";
        return nullptr;
    }

    auto input = std::make_unique<OfflineInput>();
    input->given = given;
    input->name = path.getFileName();
    input->stem = path.getFileNameWithoutExtension();
    input->format = reader->format;
    input->sampleRate = reader->sampleRate;
    input->layout = reader->layout;
    input->readableFrames = reader->readableFrames;
    input->claimedFrames = reader->claimedFrames;
    input->headerUnfinished = reader->headerUnfinished;
    input->framesAfterClaimedEnd = reader->framesAfterClaimedEnd;
    input->lengthTolerance = reader->lengthTolerance;
    input->positiveFullScale = reader->positiveFullScale;
    input->file = std::move (reader);
    return input;
}

int OfflineInput::Read (float* interleaved, int frames)
{
    if (file != nullptr)
        return file->Read (interleaved, frames);

    const int count = (int) std::min<juce::int64> (frames, demo.getNumSamples() - demoPosition);

    for (int i = 0; i < count; ++i)
        for (int channel = 0; channel < 2; ++channel)
            interleaved[2 * i + channel] = demo.getSample (channel, (int) demoPosition + i);

    demoPosition += count;
    return count;
}

bool OfflineInput::Rewind()
{
    demoPosition = 0;
    return file == nullptr || file->Rewind();
}
