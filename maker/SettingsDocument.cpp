#include "SettingsDocument.h"

#include <expat.h>

#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
    #include <pwd.h>
    #include <unistd.h>
#endif

namespace
{
// The magic number JUCE's copyXmlToBinary writes ahead of the text.
constexpr juce::uint32 magicXmlNumber = 0x21324356;

/** Collects the root element from expat's callbacks and refuses what no settings document holds. */
class RootCollector
{
public:
    explicit RootCollector (XML_Parser p)
        : parser (p)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, StartElement, EndElement);
        XML_SetStartDoctypeDeclHandler (parser, StartDoctype);
    }

    SettingsDocument::Element root;

private:
    static void XMLCALL StartElement (void* user, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = *static_cast<RootCollector*> (user);

        if (++self.depth > SettingsDocument::maxNesting)
        {
            XML_StopParser (self.parser, XML_FALSE);
            return;
        }

        if (self.depth > 1)
            return;

        // Expat hands over valid UTF-8 only, with entities and character references decoded.
        self.root.tagName = juce::String::fromUTF8 (name);

        for (int i = 0; attributes[i] != nullptr; i += 2)
            self.root.attributes.push_back (
                { juce::String::fromUTF8 (attributes[i]), juce::String::fromUTF8 (attributes[i + 1]) });
    }

    static void XMLCALL EndElement (void* user, const XML_Char*)
    {
        --static_cast<RootCollector*> (user)->depth;
    }

    // A settings document never has a document type declaration. Refusing every one shuts out
    // entity expansion (billion laughs), external entities and attribute defaults in one place.
    static void XMLCALL StartDoctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        XML_StopParser (static_cast<RootCollector*> (user)->parser, XML_FALSE);
    }

    XML_Parser parser;
    int depth = 0;
};

struct ParserDeleter
{
    void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
};

bool IsXmlCharacter (juce::juce_wchar c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c != 0xfffe && c != 0xffff);
}
} // namespace

std::string SettingsDocument::ValidUtf8 (const char* bytes, size_t length)
{
    const auto* in = reinterpret_cast<const unsigned char*> (bytes);
    std::string out;
    out.reserve (length);
    size_t i = 0;

    while (i < length && in[i] != 0)
    {
        const unsigned char lead = in[i];
        size_t extra = 0;
        juce::uint32 code = 0;
        juce::uint32 minimum = 0;

        if (lead < 0x80)
            code = lead;
        else if ((lead & 0xe0) == 0xc0)
            extra = 1, code = lead & 0x1fu, minimum = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, code = lead & 0x0fu, minimum = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, code = lead & 0x07u, minimum = 0x10000;
        else
            extra = 4; // a stray continuation byte or an impossible lead: invalid

        bool valid = extra < 4 && i + extra < length;

        for (size_t k = 1; valid && k <= extra; ++k)
        {
            valid = (in[i + k] & 0xc0) == 0x80;
            code = (code << 6) | (in[i + k] & 0x3fu);
        }

        valid = valid && code >= minimum && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);

        if (valid)
        {
            out.append (bytes + i, extra + 1);
            i += extra + 1;
        }
        else
        {
            out.append ("\xef\xbf\xbd"); // U+FFFD, the replacement character
            ++i;
        }
    }

    return out;
}

std::optional<SettingsDocument::Element> SettingsDocument::Parse (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return std::nullopt;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength <= 0)
        return std::nullopt;

    const auto length = (size_t) std::min (sizeInBytes - 8, declaredLength);
    return ParseText (static_cast<const char*> (data) + 8, length);
}

std::optional<SettingsDocument::Element> SettingsDocument::ParseText (const char* text, size_t length)
{
    // Malformed UTF-8 reads as replacement characters rather than failing the whole document.
    const auto utf8 = ValidUtf8 (text, length);

    // The text is UTF-8 whatever its declaration says.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr || utf8.size() > (size_t) std::numeric_limits<int>::max())
        return std::nullopt;

    RootCollector collector (parser.get());

    if (XML_Parse (parser.get(), utf8.data(), (int) utf8.size(), XML_TRUE) != XML_STATUS_OK)
        return std::nullopt;

    return std::move (collector.root);
}

juce::String SettingsDocument::XmlCharactersOnly (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (! p.isEmpty() && IsXmlCharacter (*p))
        ++p;

    if (p.isEmpty())
        return text;

    std::vector<juce::juce_wchar> result;
    result.reserve ((size_t) text.length() + 1);

    for (auto c = text.getCharPointer(); ! c.isEmpty(); ++c)
        result.push_back (IsXmlCharacter (*c) ? *c : (juce::juce_wchar) 0xfffd);

    result.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (result.data()));
}

juce::String SettingsDocument::DawFromHostPath (const juce::String& path)
{
    // Components split as a line reader with the delimiter "/" splits: empty ones count, a
    // trailing "/" adds none.
    juce::StringArray parts;
    const auto unified = path.replaceCharacter ('\\', '/');
    int start = 0;

    while (start < unified.length())
    {
        const int slash = unified.indexOfChar (start, '/');
        const int end = slash < 0 ? unified.length() : slash;
        parts.add (unified.substring (start, end));
        start = end + 1;
    }

    if (parts.size() < 2)
        return {};

    const int first = std::max (parts.size() / 2, 1);
    parts.removeRange (0, first);
    return parts.joinIntoString ("/");
}

juce::String SettingsDocument::UserFullName()
{
#if JUCE_LINUX || JUCE_BSD
    // The full name is the first field of the password database's comment (GECOS) field.
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer (16384);

    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_gecos == nullptr)
        return {};

    return juce::String::fromUTF8 (found->pw_gecos).upToFirstOccurrenceOf (",", false, false);
#else
    return juce::SystemStats::getFullUserName();
#endif
}

juce::String SettingsDocument::UtcTimestamp()
{
    const std::time_t now = std::time (nullptr);
    std::tm utc {};
    char text[30] {};

#if JUCE_WINDOWS
    gmtime_s (&utc, &now);
#else
    gmtime_r (&now, &utc);
#endif

    // %F and %T are C99's, which the C runtime of Windows programs built by MinGW does not know.
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}
