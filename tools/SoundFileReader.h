#pragma once

#include "ChannelLayout.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

typedef struct sf_private_tag SNDFILE;

/** An audio file read through libsndfile, block by block, as 32-bit float frames (integer
    formats scaled so that the most negative code is -1, floats as they are). The format is found
    from the file's content, whatever its name says.

    A header may promise more audio than the file holds (a file cut short). The reader then reads
    what is there and says what the header claimed: it never makes up the rest. A WAVE, RF64 or
    Wave64 header that was never finished (its length left at 0 or all ones) is read to the
    file's end; one that claims less than the file holds is read as far as it claims, and the
    rest is counted.

    Threads: one thread at a time.
*/
class SoundFileReader
{
public:
    /** The file, or nothing with a one-line reason in error, which names the file as given. */
    static std::unique_ptr<SoundFileReader> Open (const juce::File& file, const juce::String& given,
                                                  juce::String& error);

    ~SoundFileReader();

    /** Reads up to frames frames into interleaved (frames × channels floats); returns how many
        were read, 0 at the end. */
    int Read (float* interleaved, int frames);

    /** Starts reading from the first frame again. */
    bool Rewind();

    /** The format as libsndfile names it, for example "FLAC (Free Lossless Audio Codec), Signed
        24 bit PCM". */
    juce::String format;
    double sampleRate = 0.0;
    int channels = 0;
    ChannelLayout layout;
    /** The frames the file holds as far as its header and size tell; none when they do not tell
        (a stream without an end). Reading may still end earlier, in a damaged file. */
    std::optional<juce::int64> readableFrames;
    /** The frames the header claims when that is more than the file holds. */
    std::optional<juce::int64> claimedFrames;
    /** The header was never finished (a recording that lost its power): its audio is read to the
        file's end. */
    bool headerUnfinished = false;
    /** The frames that follow the end the header claims, which is not the file's end: they are
        not read. */
    std::optional<juce::int64> framesAfterClaimedEnd;
    /** Frames a decoder may fall short of its header's length without the file being damaged:
        MPEG audio counts its length in whole frames of 1152 samples. */
    juce::int64 lengthTolerance = 0;
    /** The highest positive value of the format's integer samples (32767/32768 for 16 bits);
        1 for floating-point and compressed formats. */
    float positiveFullScale = 1.0f;

private:
    struct PatchedFile;

    SoundFileReader() = default;

    SNDFILE* handle = nullptr;
    /** The file behind handle when libsndfile reads it with a mended header. */
    std::unique_ptr<PatchedFile> patched;
};
