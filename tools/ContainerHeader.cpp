#include "ContainerHeader.h"

#include <array>
#include <cstring>

namespace
{
constexpr std::uint32_t unfinishedMarker = 0xffffffffu;

std::uint64_t LittleEndian (const std::uint8_t* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

std::vector<std::uint8_t> LittleEndianBytes (std::uint64_t value, int count)
{
    std::vector<std::uint8_t> bytes ((size_t) count);
    for (auto& byte : bytes)
    {
        byte = (std::uint8_t) (value & 0xff);
        value >>= 8;
    }
    return bytes;
}

/** Reads count bytes at offset; false where the file ends first. */
bool ReadAt (juce::FileInputStream& in, std::int64_t offset, std::uint8_t* bytes, int count)
{
    return in.setPosition (offset) && in.read (bytes, count) == count;
}

/** Whether the bytes from offset to the end of the file are whole RIFF chunks (LIST, id3 and
    the like, each with a printable four-letter name), as a finished file may carry after its
    audio; audio bytes almost never read as such. */
bool OnlyChunksFrom (juce::FileInputStream& in, std::int64_t offset, std::int64_t end)
{
    while (end - offset >= 8)
    {
        std::array<std::uint8_t, 8> head {};
        if (! ReadAt (in, offset, head.data(), 8))
            return false;

        for (int i = 0; i < 4; ++i)
            if (head[(size_t) i] < 0x20 || head[(size_t) i] > 0x7e)
                return false;

        const auto size = (std::int64_t) LittleEndian (head.data() + 4, 4);
        offset += 8 + size + (size & 1);

        if (offset > end + 1)
            return false;
    }

    // A few bytes of padding may follow the last chunk: less than a chunk's header.
    return offset <= end + 1;
}

/** The length a data chunk's header claims, against the bytes the file holds after it. */
void Judge (ContainerHeader& header, juce::FileInputStream& in, std::int64_t dataStart, std::uint64_t claimed,
            bool unfinished, std::int64_t fileSize)
{
    const std::int64_t held = fileSize - dataStart;

    if (unfinished && held > 0)
    {
        header.length = ContainerHeader::Length::unfinished;
        return;
    }

    if (claimed >= (std::uint64_t) held)
        return;

    const auto claimedEnd = dataStart + (std::int64_t) claimed;
    if (! OnlyChunksFrom (in, claimedEnd + (std::int64_t) (claimed & 1), fileSize))
    {
        header.length = ContainerHeader::Length::audioAfterClaimedEnd;
        header.bytesAfterClaimedEnd = fileSize - claimedEnd;
    }
}

void InspectRiff (ContainerHeader& header, juce::FileInputStream& in, bool rf64, std::int64_t fileSize)
{
    std::uint64_t ds64DataSize = 0;
    std::int64_t ds64DataSizeOffset = -1;

    for (std::int64_t offset = 12; offset + 8 <= fileSize;)
    {
        std::array<std::uint8_t, 8> head {};
        if (! ReadAt (in, offset, head.data(), 8))
            return;

        const auto size = LittleEndian (head.data() + 4, 4);

        if (std::memcmp (head.data(), "ds64", 4) == 0 && size >= 16)
        {
            std::array<std::uint8_t, 8> dataSize {};
            if (! ReadAt (in, offset + 16, dataSize.data(), 8))
                return;
            ds64DataSize = LittleEndian (dataSize.data(), 8);
            ds64DataSizeOffset = offset + 16;
        }

        if (std::memcmp (head.data(), "data", 4) == 0)
        {
            const std::int64_t dataStart = offset + 8;
            const std::int64_t held = fileSize - dataStart;

            if (rf64 && ds64DataSizeOffset >= 0)
            {
                const bool unfinished = ds64DataSize == 0 || ds64DataSize == ~std::uint64_t (0);
                Judge (header, in, dataStart, ds64DataSize, unfinished, fileSize);
                if (header.length == ContainerHeader::Length::unfinished)
                    header.patches.push_back (
                        { ds64DataSizeOffset, LittleEndianBytes ((std::uint64_t) held, 8) });
                return;
            }

            const bool unfinished = size == 0 || size == unfinishedMarker;
            Judge (header, in, dataStart, size, unfinished, fileSize);
            if (header.length == ContainerHeader::Length::unfinished)
            {
                const auto patched = std::min<std::int64_t> (held, unfinishedMarker - 1) & ~std::int64_t (1);
                header.patches.push_back ({ offset + 4, LittleEndianBytes ((std::uint64_t) patched, 4) });
                header.patches.push_back ({ 4, LittleEndianBytes ((std::uint64_t) std::min<std::int64_t> (
                                                                      fileSize - 8, unfinishedMarker - 1),
                                                                  4) });
            }
            return;
        }

        offset += 8 + (std::int64_t) size + (std::int64_t) (size & 1);
    }
}

void InspectWave64 (ContainerHeader& header, juce::FileInputStream& in, std::int64_t fileSize)
{
    // Chunks are named by GUIDs whose first four bytes read as the RIFF names; each size counts
    // the chunk's own 24-byte header, and chunks start on 8-byte boundaries.
    static const std::uint8_t dataGuid[16] { 'd',  'a',  't',  'a',  0xf3, 0xac, 0xd3, 0x11,
                                             0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };

    for (std::int64_t offset = 40; offset + 24 <= fileSize;)
    {
        std::array<std::uint8_t, 24> head {};
        if (! ReadAt (in, offset, head.data(), 24))
            return;

        const auto size = LittleEndian (head.data() + 16, 8);

        if (std::memcmp (head.data(), dataGuid, 16) == 0)
        {
            const std::int64_t dataStart = offset + 24;
            const bool unfinished = size <= 24 || size == ~std::uint64_t (0);
            if (unfinished && fileSize > dataStart)
            {
                header.length = ContainerHeader::Length::unfinished;
                header.patches.push_back (
                    { offset + 16, LittleEndianBytes ((std::uint64_t) (fileSize - offset), 8) });
            }
            // A Wave64 file's chunks after its audio are GUID-named: only an unfinished header
            // is told here.
            return;
        }

        if (size < 24)
            return;
        offset += (std::int64_t) ((size + 7) & ~std::uint64_t (7));
    }
}
} // namespace

ContainerHeader ContainerHeader::Inspect (const juce::File& file)
{
    ContainerHeader header;
    juce::FileInputStream in (file);
    const auto fileSize = (std::int64_t) file.getSize();

    std::array<std::uint8_t, 16> start {};
    if (in.failedToOpen() || ! ReadAt (in, 0, start.data(), 16))
        return header;

    const bool riff = std::memcmp (start.data(), "RIFF", 4) == 0;
    const bool rf64 = std::memcmp (start.data(), "RF64", 4) == 0;
    const bool wave = std::memcmp (start.data() + 8, "WAVE", 4) == 0;

    if ((riff || rf64) && wave)
        InspectRiff (header, in, rf64, fileSize);
    else if (std::memcmp (start.data(), "riff", 4) == 0)
        InspectWave64 (header, in, fileSize);

    return header;
}
