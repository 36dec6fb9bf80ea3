#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** What the header of a RIFF WAVE, RF64 or Wave64 file says about the length of its audio,
    against what the file holds. Read from the file's bytes, before libsndfile reads it:

    - a recorder that loses power leaves its data chunk's length as it was when recording began
      (0, or 0xFFFFFFFF): the header was never finished, and the audio runs to the file's end;
    - a header that claims less than the file holds, with no chunks after the claimed end, hides
      audio there.

    Threads: any.
*/
class ContainerHeader
{
public:
    /** The file's header; a file that is none of the three formats, or is damaged before its
        data chunk, reads as one whose length is as claimed. */
    static ContainerHeader Inspect (const juce::File& file);

    enum class Length
    {
        asClaimed,
        unfinished,
        audioAfterClaimedEnd
    };

    Length length = Length::asClaimed;
    /** With audioAfterClaimedEnd: the bytes between the claimed end and the file's end. */
    std::int64_t bytesAfterClaimedEnd = 0;

    /** Bytes to read in place of the file's own, so that a reader takes an unfinished header's
        data chunk to run to the file's end. */
    struct Patch
    {
        std::int64_t offset = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Patch> patches;
};
