#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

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

    /** Fills the block with the input from position on, starting again from the beginning at the
        end (so that a short input can fill a long ring), mono as one channel. */
    void Read (juce::AudioBuffer<float>& block, juce::int64 position);

    /** The name used for the pictures and in the report: the file's name, or "demo". */
    juce::String name;
    /** The file name without its extension, or empty for the demo. */
    juce::String stem;
    double sampleRate = 48000.0;
    int channels = 2;
    juce::int64 length = 0;

private:
    juce::AudioBuffer<float> demo;
    std::unique_ptr<juce::AudioFormatReader> reader;
};
