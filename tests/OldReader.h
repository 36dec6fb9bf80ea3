// Temporary: the previous reader (JUCE's XmlDocument behind two pre-checks), kept only to compare
// the new reader against it over the corpus and the writer's documents.
#include "maker/SettingsDocument.h"
#include <cstring>
namespace oldreader
{
// True when prefix fits inside the first length bytes from at and matches there byte for byte; a
// prefix that would run past length counts as no match rather than reading beyond the text.
inline bool StartsWith (const char* text, size_t length, size_t at, const char* prefix)
{
    const size_t n = std::strlen (prefix);
    return at + n <= length && std::memcmp (text + at, prefix, n) == 0;
}
// Returns the index just after the first terminator found from from onwards, or length when none
// completes, so an unterminated comment or section takes up the rest of the text.
inline size_t SkipPast (const char* text, size_t length, size_t from, const char* terminator)
{
    const size_t n = std::strlen (terminator);
    for (size_t i = from; i + n <= length; ++i)
        if (std::memcmp (text + i, terminator, n) == 0)
            return i + n;
    return length;
}
// Measures element nesting without parsing and returns the deepest level any opening tag reaches,
// or -1 when opening and closing tags do not balance. For example, <a><b/></a> gives 2: <a>
// records 1 and raises depth to 1, <b/> records 2 without raising depth, and </a> brings depth
// back to 0.
inline int NestingDepth (const char* text, size_t length)
{
    int depth = 0;
    int deepest = 0;
    size_t i = 0;

    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        // Comments, CDATA sections and processing instructions are skipped whole, so a '<' inside
        // them is never taken as a tag.
        if (StartsWith (text, length, i, "<!--"))
        {
            i = SkipPast (text, length, i + 4, "-->");
            continue;
        }

        if (StartsWith (text, length, i, "<![CDATA["))
        {
            i = SkipPast (text, length, i + 9, "]]>");
            continue;
        }

        if (StartsWith (text, length, i, "<?"))
        {
            i = SkipPast (text, length, i + 2, "?>");
            continue;
        }

        // A tag: find its end outside quoted attribute values.
        const bool closing = i + 1 < length && text[i + 1] == '/';
        // Tags starting "<!" neither count toward the deepest level nor open a level.
        const bool declaration = i + 1 < length && text[i + 1] == '!';
        char quote = 0;
        size_t j = i + 1;

        for (; j < length; ++j)
        {
            const char c = text[j];

            // Inside a quoted value only the same quote character ends it, so a '>' or the other
            // quote there does not end the tag.
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }

        // A tag whose last character before '>' is '/' is self-closing; when no '>' was found, j
        // equals length and the tag is not treated as self-closing.
        const bool selfClosing = j < length && text[j - 1] == '/';

        if (closing)
            --depth;
        else if (! declaration)
            deepest = std::max (deepest, depth + 1);

        if (! closing && ! declaration && ! selfClosing)
            ++depth;

        i = j + 1;
    }

    return depth == 0 ? deepest : -1;
}
// Accepts only a buffer longer than eight bytes whose first four bytes read as a fixed
// little-endian tag and whose next four give a positive text length.
inline std::unique_ptr<juce::XmlElement> Parse (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return nullptr;
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return nullptr;
    // The smaller of the two lengths keeps a declared length larger than the buffer from reading
    // past it: a 20-byte buffer declaring 100 yields 12 bytes of text.
    const auto length = (size_t) std::min (sizeInBytes - 8, declaredLength);
    const auto text = SettingsDocument::ValidUtf8 (static_cast<const char*> (data) + 8, length);
    const int depth = NestingDepth (text.data(), text.size());
    // Unbalanced text, or nesting deeper than 64 levels, is rejected before JUCE's parser sees it.
    if (depth < 0 || depth > 64)
        return nullptr;
    return juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
}
} // namespace oldreader
