#pragma once

#include "ChannelLayout.h"
#include "SoundFileReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

/** One input of the offline tool: the built-in demo or an audio file, read block by block so that
    a long file never has to fit in memory.

    Threads: one thread at a time.
*/
class OfflineInput
{
public:
    /** The built-in demo at a sample rate. */
    static std::unique_ptr<OfflineInput> Demo (double sampleRate);

    /** An audio file, or nothing with a one-line reason in error. */
    static std::unique_ptr<OfflineInput> Open (const juce::File& file, juce::String& error);

    /** Reads the next frames, every channel interleaved; returns how many, 0 at the end. */
    int Read (float* interleaved, int frames);

    /** Starts again from the first frame; false if the input cannot. */
    bool Rewind();

    /** The name used for the pictures and in the report: the file's name, or "demo". */
    juce::String name;
    /** The file name without its extension, or empty for the demo. */
    juce::String stem;
    /** The format, as libsndfile names it; "built-in demo" for the demo. */
    juce::String format;
    double sampleRate = 48000.0;
    ChannelLayout layout;
    /** The frames the input holds, as far as its header and size tell (none: unknown). */
    std::optional<juce::int64> readableFrames;
    /** The frames the header claims when that is more than the file holds. */
    std::optional<juce::int64> claimedFrames;
    /** How far decoding may fall short of readableFrames in an undamaged file. */
    juce::int64 lengthTolerance = 0;
    /** The format's highest positive sample. */
    float positiveFullScale = 1.0f;

    int Channels() const { return layout.Channels(); }

private:
    juce::AudioBuffer<float> demo;
    juce::int64 demoPosition = 0;
    std::unique_ptr<SoundFileReader> file;
};
