#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

/** The pieces of the settings document that do not depend on a processor: unwrapping and parsing
    a saved block safely, and the descriptive values a save records.

    Saved blocks come from hosts and preset files, so they are untrusted: the text goes through
    expat, a conforming XML parser that runs in time and memory linear in its input.

    Threads: any; nothing here keeps state.
*/
class SettingsDocument
{
public:
    struct Attribute
    {
        juce::String name;
        juce::String value;
    };

    /** The document's root element as the reader needs it: its name and its attributes in
        document order. Child elements, text and comments are checked for well-formedness but not
        kept. */
    struct Element
    {
        juce::String tagName;
        std::vector<Attribute> attributes;
    };

    /** Parses a block wrapped the way AudioProcessor::copyXmlToBinary wraps it. Returns nothing
        for a block too short, with a wrong magic number, a length of zero or less, or text that
        is not one well-formed document of at most maxNesting levels without a document type
        declaration. */
    static std::optional<Element> Parse (const void* data, int sizeInBytes);

    /** Parses a document's text, read as UTF-8 up to the first zero byte, with the same rules. */
    static std::optional<Element> ParseText (const char* text, size_t length);

    /** The text with every character that XML 1.0 cannot carry, even as a character reference
        (C0 controls other than tab, line feed and carriage return; U+FFFE; U+FFFF), replaced by
        U+FFFD, so that what a save writes always reads back. */
    static juce::String XmlCharactersOnly (const juce::String& text);

    /** The trailing half of a host executable's path components, for example
        "Contents/MacOS/Host" from "/Applications/Host.app/Contents/MacOS/Host". */
    static juce::String DawFromHostPath (const juce::String& path);

    /** The logged-in user's full name; empty where the system records none. */
    static juce::String UserFullName();

    /** The current time in UTC as 2024-05-01T12:34:56Z. */
    static juce::String UtcTimestamp();

    /** The bytes up to the first zero as valid UTF-8: every malformed, overlong or surrogate
        sequence becomes U+FFFD. JUCE's string conversion writes past its buffer on some
        malformed input, so nothing unchecked reaches it. */
    static std::string ValidUtf8 (const char* bytes, size_t length);

    static constexpr int maxNesting = 64;
};
