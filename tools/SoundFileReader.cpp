#include "SoundFileReader.h"

#include "ContainerHeader.h"

#include <sndfile.h>

#include <algorithm>
#include <vector>

namespace
{
juce::String FormatName (SNDFILE* handle, int format)
{
    SF_FORMAT_INFO info {};
    info.format = format;

    if (sf_command (handle, SFC_GET_FORMAT_INFO, &info, sizeof (info)) != 0 || info.name == nullptr)
        return "format " + juce::String::toHexString (format);

    return info.name;
}

/** Bytes per sample of the uncompressed encodings, for turning a header's byte count into
    frames; 0 for the others. */
int BytesPerSample (int subtype)
{
    switch (subtype)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
            return 1;
        case SF_FORMAT_PCM_16:
            return 2;
        case SF_FORMAT_PCM_24:
            return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 4;
        case SF_FORMAT_DOUBLE:
            return 8;
        default:
            return 0;
    }
}

float PositiveFullScale (int subtype)
{
    switch (subtype)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 127.0f / 128.0f;
        case SF_FORMAT_PCM_16:
            return 32767.0f / 32768.0f;
        case SF_FORMAT_PCM_24:
            return 8388607.0f / 8388608.0f;
        default:
            return 1.0f;
    }
}

/** The number after marker on a line of the log, or -1. */
juce::int64 NumberAfter (const juce::String& line, const char* marker)
{
    const int at = line.indexOf (marker);
    if (at < 0)
        return -1;

    const auto digits =
        line.substring (at + (int) strlen (marker)).trimStart().initialSectionContainingOnly ("0123456789");
    return digits.isEmpty() ? -1 : digits.getLargeIntValue();
}

/** libsndfile clamps a header's length to what the file holds and notes the header's own figure
    in its log: the frame count of an AIFF's COMM chunk or an RF64's ds64 chunk, or the byte
    count of a data chunk ("data : N (should be M)"). Returns the claimed frames, or -1. */
juce::int64 ClaimedFrames (SNDFILE* handle, juce::int64 frames, int bytesPerFrame, bool wave64)
{
    std::vector<char> log (16384, 0);
    sf_command (handle, SFC_GET_LOG_INFO, log.data(), (int) log.size() - 1);

    juce::int64 fromChunk = -1, fromBytes = -1, fromContainer = -1;

    for (auto line : juce::StringArray::fromLines (juce::String::fromUTF8 (log.data())))
    {
        line = line.trim();

        for (const char* marker : { "Frame count read from 'COMM' chunk (", "value from 'ds64' chunk of " })
            if (const auto n = NumberAfter (line, marker); n >= 0)
                fromChunk = n;

        const auto claimed = NumberAfter (line, ":");
        const auto should = NumberAfter (line, "(should be");

        // Wave64 notes only its container's excess; its data chunk's size counts the chunk's
        // 24-byte header.
        if (wave64 && line.startsWith ("data") && claimed >= 24 && bytesPerFrame > 0)
            fromBytes = (claimed - 24) / bytesPerFrame;

        if (claimed < 0 || should < 0 || claimed <= should || bytesPerFrame == 0)
            continue;

        // A data chunk counts its audio bytes (an AIFF's SSND eight more); a container counts
        // everything, so only its excess tells.
        if (line.startsWith ("data"))
            fromBytes = claimed / bytesPerFrame;
        else if (line.startsWith ("SSND"))
            fromBytes = (claimed - 8) / bytesPerFrame;
        else if (line.startsWithIgnoreCase ("riff") || line.startsWith ("FORM"))
            fromContainer = frames + (claimed - should) / bytesPerFrame;
    }

    return fromChunk >= 0 ? fromChunk : fromBytes >= 0 ? fromBytes : fromContainer;
}

std::vector<int> ChannelMap (SNDFILE* handle, int channels)
{
    std::vector<int> map ((size_t) channels, 0);

    if (sf_command (handle, SFC_GET_CHANNEL_MAP_INFO, map.data(), (int) (map.size() * sizeof (int)))
        == SF_TRUE)
        return map;

    return {};
}
} // namespace

/** The file as libsndfile reads it through its virtual I/O, with some of its header's bytes
    replaced. */
struct SoundFileReader::PatchedFile
{
    PatchedFile (const juce::File& file, std::vector<ContainerHeader::Patch> patchesToApply)
        : in (file)
        , size ((sf_count_t) file.getSize())
        , patches (std::move (patchesToApply))
    {
    }

    static sf_count_t Length (void* self) { return static_cast<PatchedFile*> (self)->size; }

    static sf_count_t Seek (sf_count_t offset, int whence, void* self)
    {
        auto& file = *static_cast<PatchedFile*> (self);
        const sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.size : 0;
        file.position = std::clamp<sf_count_t> (base + offset, 0, file.size);
        return file.position;
    }

    static sf_count_t Read (void* destination, sf_count_t count, void* self)
    {
        auto& file = *static_cast<PatchedFile*> (self);
        auto* bytes = static_cast<std::uint8_t*> (destination);
        if (! file.in.setPosition (file.position))
            return 0;

        const auto got = (sf_count_t) file.in.read (bytes, (size_t) count);
        for (const auto& patch : file.patches)
            for (size_t i = 0; i < patch.bytes.size(); ++i)
                if (const auto at = patch.offset + (sf_count_t) i - file.position; at >= 0 && at < got)
                    bytes[at] = patch.bytes[i];

        file.position += std::max<sf_count_t> (got, 0);
        return std::max<sf_count_t> (got, 0);
    }

    static sf_count_t Write (const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell (void* self) { return static_cast<PatchedFile*> (self)->position; }

    juce::FileInputStream in;
    sf_count_t size;
    sf_count_t position = 0;
    std::vector<ContainerHeader::Patch> patches;
};

std::unique_ptr<SoundFileReader> SoundFileReader::Open (const juce::File& file, const juce::String& given,
                                                        juce::String& error)
{
    if (file.isDirectory())
    {
        error = given + ": is a directory, not an audio file";
        return nullptr;
    }

    if (! file.exists())
    {
        error = given + ": no such file";
        return nullptr;
    }

    // A file that cannot be opened says why (permissions, most often) rather than being taken
    // for something that is not audio.
    if (const juce::FileInputStream stream (file); stream.failedToOpen())
    {
        const auto reason = stream.getStatus().getErrorMessage();
        error = given + ": cannot be read: " + reason.substring (0, 1).toLowerCase() + reason.substring (1);
        return nullptr;
    }

    if (file.getSize() == 0)
    {
        error = given + ": is empty (0 bytes)";
        return nullptr;
    }

    // An unfinished header is read as if it had been finished: its audio runs to the file's end.
    const auto header = ContainerHeader::Inspect (file);
    std::unique_ptr<PatchedFile> patched;
    SF_INFO info {};
    SNDFILE* handle = nullptr;

    if (header.patches.empty())
    {
        handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    }
    else
    {
        patched = std::make_unique<PatchedFile> (file, header.patches);
        static SF_VIRTUAL_IO io { PatchedFile::Length, PatchedFile::Seek, PatchedFile::Read,
                                  PatchedFile::Write, PatchedFile::Tell };
        handle = sf_open_virtual (&io, SFM_READ, &info, patched.get());
    }

    if (handle == nullptr)
    {
        const juce::String reason (sf_strerror (nullptr));
        error = given + ": not an audio file this tool can read (" + reason.trimCharactersAtEnd (".") + ")";
        return nullptr;
    }

    std::unique_ptr<SoundFileReader> reader (new SoundFileReader());
    reader->handle = handle;
    reader->patched = std::move (patched);
    reader->headerUnfinished = header.length == ContainerHeader::Length::unfinished;
    reader->format = FormatName (handle, info.format & SF_FORMAT_TYPEMASK) + ", "
                     + FormatName (handle, info.format & SF_FORMAT_SUBMASK);
    reader->sampleRate = info.samplerate;
    reader->channels = info.channels;
    reader->layout = ChannelLayout::ForFile (info.channels, ChannelMap (handle, info.channels));
    reader->positiveFullScale = PositiveFullScale (info.format & SF_FORMAT_SUBMASK);

    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
        reader->lengthTolerance = 1152;

    if (info.frames != SF_COUNT_MAX)
    {
        reader->readableFrames = info.frames;
        const auto claimed = ClaimedFrames (handle, info.frames,
                                            BytesPerSample (info.format & SF_FORMAT_SUBMASK) * info.channels,
                                            (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_W64);

        if (claimed > info.frames && ! reader->headerUnfinished)
            reader->claimedFrames = claimed;

        const int bytesPerFrame = BytesPerSample (info.format & SF_FORMAT_SUBMASK) * info.channels;
        if (header.length == ContainerHeader::Length::audioAfterClaimedEnd && bytesPerFrame > 0)
            reader->framesAfterClaimedEnd = header.bytesAfterClaimedEnd / bytesPerFrame;
    }

    if (info.frames == 0)
    {
        error = given + ": holds no audio (0 samples)";
        return nullptr;
    }

    return reader;
}

SoundFileReader::~SoundFileReader()
{
    if (handle != nullptr)
        sf_close (handle);
}

int SoundFileReader::Read (float* interleaved, int frames)
{
    return (int) sf_readf_float (handle, interleaved, frames);
}

bool SoundFileReader::Rewind() { return sf_seek (handle, 0, SEEK_SET) == 0; }
