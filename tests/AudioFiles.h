#pragma once

#include <juce_core/juce_core.h>
#include <sndfile.h>

#include <vector>

// Audio files for the tests, written through libsndfile in any format it writes.
namespace audiofiles
{
/** Writes channels of equal length as a file of the given libsndfile format (for example
    SF_FORMAT_WAV | SF_FORMAT_FLOAT); the file's name may say anything. */
inline juce::File Write (const juce::File& file, int format, double rate,
                         const std::vector<std::vector<float>>& channels)
{
    file.deleteFile();
    SF_INFO info {};
    info.samplerate = (int) rate;
    info.channels = (int) channels.size();
    info.format = format;

    SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (handle == nullptr)
        return {};

    std::vector<float> frames;
    for (size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
            frames.push_back (channel[i]);

    sf_writef_float (handle, frames.data(), (sf_count_t) channels[0].size());
    sf_close (handle);
    return file;
}

/** Cuts a file to a fraction of its bytes, as a download or a copy that stopped would. */
inline void Truncate (const juce::File& file, double fraction)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    bytes.setSize ((size_t) ((double) bytes.getSize() * fraction));
    file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace audiofiles
