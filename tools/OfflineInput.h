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

    /** An audio file, named in the report and in messages as given (relative to the working
        directory, or absolute); or nothing, with a one-line reason in error. */
    static std::unique_ptr<OfflineInput> Open (const juce::String& given, juce::String& error);

    /** Reads the next frames, every channel interleaved; returns how many, 0 at the end. */
    int Read (float* interleaved, int frames);

    /** Starts again from the first frame; false if the input cannot. */
    bool Rewind();

    /** The input as the command line gave it, by which the report and the messages name it, so
        that a batch's lines map back to its inputs: a path, or "demo". */
    juce::String given;
    /** The name in the pictures' titles: the file's name, or "demo". */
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
    /** The header was never finished: the audio was read to the file's end. */
    bool headerUnfinished = false;
    /** Frames after the end the header claims, which are not read. */
    std::optional<juce::int64> framesAfterClaimedEnd;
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
