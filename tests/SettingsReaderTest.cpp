#include "MinimalProcessor.h"
#include "maker/SettingsDocument.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace
{
/** One line per document: the root's name and its attributes in order, or "ignored". */
juce::String Describe (const std::optional<SettingsDocument::Element>& element)
{
    if (! element.has_value())
        return "ignored";

    juce::String text = element->tagName;
    for (const auto& attribute : element->attributes)
        text << " " << attribute.name << "=[" << attribute.value << "]";
    return text;
}

juce::String DescribeText (const juce::String& text)
{
    return Describe (SettingsDocument::ParseText (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// What every committed fuzz input reads as. The corpus seeds were read the same way by the
// previous reader (JUCE's XmlDocument); ZELTO_PRINT_GOLDEN=1 prints the table anew.
const std::map<juce::String, juce::String> golden {
    { "child.bin", "settings gain=[0.1]" },
    { "empty.bin", "settings" },
    { "entities.bin", juce::String::fromUTF8 ("settings colour=[blue & \"green\" \xc3\xa9] gain=[-2]") },
    { "full.bin", "settings gain=[0.2500] mix=[0.7500] date_modified=[2026-12-11T12:00:00Z] "
                  "daw=[build/tests/zelto_tests] plugin=[Orvanta Zelto Meter] pluginversion=[293] "
                  "samplerate=[48000] username=[Jo Doe] zzz=[1]" },
    { "invalid-utf8.bin", "ignored" },
    { "upper.bin", "SETTINGS gain=[1.5] mix=[abc]" },
    { "settings-reader-hang.bin", "ignored" },
};

TEST (SettingsReader, CommittedFuzzInputsReadAsRecorded)
{
    const bool print = juce::SystemStats::getEnvironmentVariable ("ZELTO_PRINT_GOLDEN", {}).isNotEmpty();
    int files = 0;

    for (const auto* folder : { ZELTO_FUZZ_CORPUS, ZELTO_FUZZ_REGRESSIONS })
    {
        for (const auto& file : juce::File (folder).findChildFiles (juce::File::findFiles, false, "*.bin"))
        {
            juce::MemoryBlock block;
            ASSERT_TRUE (file.loadFileAsData (block));
            const auto read = Describe (SettingsDocument::Parse (block.getData(), (int) block.getSize()));
            const auto name = file.getFileName();
            ++files;

            if (print)
                std::printf ("    { \"%s\", \"%s\" },\n", name.toRawUTF8(),
                             read.replace ("\"", "\\\"").toRawUTF8());

            const auto expected = golden.find (name);
            ASSERT_NE (expected, golden.end()) << name << " has no recorded reading: " << read;
            EXPECT_EQ (read, expected->second) << name;
        }
    }

    EXPECT_EQ (files, (int) golden.size()) << "every recorded input is still committed";
}

class Writer : public MinimalProcessor
{
public:
    std::map<juce::String, juce::String>& Settings() { return settingsMap; }
};

juce::String RandomText (std::mt19937& random)
{
    // Markup characters, white space, non-ASCII and astral characters, and characters that XML
    // cannot carry at all.
    static const juce::juce_wchar alphabet[] = { 'a',    'Z',  '0',     ' ',     '&',    '<',    '>',
                                                 '"',    '\'', '\t',    '\n',    '\r',   ';',    '#',
                                                 '=',    '/',  0xe9,    0x20ac,  0xfeff, 0xfffd, 0x7f,
                                                 0x85,   0xa0, 0xd7ff,  0xe000,  0x1,    0x1f,   0xfffe,
                                                 0xffff, 0x1b, 0x1f3b5, 0x10ffff };
    juce::String text;
    const int length = (int) (random() % 12);
    for (int i = 0; i < length; ++i)
        text += alphabet[random() % (sizeof (alphabet) / sizeof (alphabet[0]))];
    return text;
}

TEST (SettingsReader, EverythingTheWriterWritesReadsBack)
{
    std::mt19937 random (20261211u);

    for (int round = 0; round < 300; ++round)
    {
        Writer writer;
        for (int i = 0; i < 5; ++i)
            writer.Settings()["k" + juce::String (i)] = RandomText (random);
        const auto written = writer.Settings();

        juce::MemoryBlock saved;
        writer.getStateInformation (saved);
        const auto element = SettingsDocument::Parse (saved.getData(), (int) saved.getSize());
        ASSERT_TRUE (element.has_value()) << round;

        std::map<juce::String, juce::String> read;
        for (const auto& attribute : element->attributes)
            read[attribute.name] = attribute.value;

        for (const auto& [name, value] : written)
            EXPECT_EQ (read[name], SettingsDocument::XmlCharactersOnly (value)) << round << " " << name;
    }
}

TEST (SettingsReader, OnlyCharactersXmlCannotCarryAreReplaced)
{
    const std::pair<juce::String, juce::String> cases[] {
        { "plain", "plain" },
        { juce::String::charToString (0x1) + "a" + juce::String::charToString (0xffff),
          juce::String::charToString (0xfffd) + "a" + juce::String::charToString (0xfffd) },
        { "tab\tline\ncr\r", "tab\tline\ncr\r" },
        { juce::String::charToString (0x1f3b5) + juce::String::charToString (0x7f),
          juce::String::charToString (0x1f3b5) + juce::String::charToString (0x7f) },
    };

    for (const auto& [in, out] : cases)
        EXPECT_EQ (SettingsDocument::XmlCharactersOnly (in), out) << in;
}

juce::String Nested (const juce::String& open, int depth, const juce::String& close)
{
    return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
}

// Documents the previous reader (JUCE's XmlDocument) accepted or choked on: a conforming parser
// refuses what is not one well-formed document and what a settings document never contains.
TEST (SettingsReader, ReadsOnlyWellFormedDocuments)
{
    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const std::pair<juce::String, juce::String> cases[] {
        { declaration + "<settings a=\"1\" b='2'/>", "settings a=[1] b=[2]" },
        { "<settings a=\"&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#x1F3B5;\"/>",
          "settings a=[<>&'\"AB" + juce::String::charToString (0x1f3b5) + "]" },
        { juce::String::fromUTF8 ("\xef\xbb\xbf<settings a=\"1\"/>"), "settings a=[1]" },
        { "<settings a=\"x\ty\nz\r\nw\"/>", "settings a=[x y z w]" },
        { "<settings a=\"x&#9;y&#10;\"/>", "settings a=[x\ty\n]" },
        { juce::String::fromUTF8 (
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><settings a=\"\xc3\xa9\"/>"),
          juce::String::fromUTF8 ("settings a=[\xc3\xa9]") },
        { "<!-- saved --><settings a=\"1\"><b c=\"2\">text<![CDATA[<x>]]></b></settings><?pi?>",
          "settings a=[1]" },
        { "<settings a=\"1\" a=\"2\"/>", "ignored" },
        { "<settings a=\"1\"></setting>", "ignored" },
        { "<settings a=\"1\"/>junk", "ignored" },
        { "<settings/><settings/>", "ignored" },
        { "<settings a=\"<\"/>", "ignored" },
        { "<settings a=\"&unknown;\"/>", "ignored" },
        { "<settings a=\"&#1;\"/>", "ignored" },
        { "<settings a=\"\x01\"/>", "ignored" },
        { "<settings a=1/>", "ignored" },
        { " <?xml version=\"1.0\"?><settings/>", "ignored" },
        { "<!DOCTYPE settings><settings a=\"1\"/>", "ignored" },
        { "<!DOCTYPE s [<!ENTITY e \"x\">]><settings a=\"&e;\"/>", "ignored" },
        { "<!DOCTYPE s [<!ATTLIST settings a CDATA \"1\">]><settings/>", "ignored" },
        { "<!DOCTYPE s SYSTEM \"file:///etc/passwd\"><settings/>", "ignored" },
        { "<!DOCTYPE x '>" + juce::String::repeatedString ("<a>", 200000) + "'>", "ignored" },
        { "", "ignored" },
        { "   ", "ignored" },
        { Nested ("<settings>", SettingsDocument::maxNesting, "</settings>"), "settings" },
        { Nested ("<settings>", SettingsDocument::maxNesting + 1, "</settings>"), "ignored" },
        { Nested ("<a>", 200000, "</a>"), "ignored" },
        { "<settings " + juce::String::repeatedString ("<", 100000) + "/>", "ignored" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (DescribeText (text), expected) << text.substring (0, 120);
}

TEST (SettingsReader, BillionLaughsIsRefusedAtTheDoctype)
{
    juce::String text = "<!DOCTYPE s [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i)
        text << "<!ENTITY l" << i << " \""
             << juce::String::repeatedString ("&l" + juce::String (i - 1) + ";", 10) << "\">";
    text << "]><settings a=\"&l9;\"/>";
    EXPECT_EQ (DescribeText (text), "ignored");
}

TEST (SettingsReader, ManyAttributesReadInOrder)
{
    std::string text = "<settings";
    for (int i = 0; i < 200000; ++i)
        text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    text += "/>";

    const auto element = SettingsDocument::ParseText (text.data(), text.size());
    ASSERT_TRUE (element.has_value());
    ASSERT_EQ (element->attributes.size(), 200000u);
    EXPECT_EQ (element->attributes[123456].name, "a123456");
    EXPECT_EQ (element->attributes[123456].value, "123456");
}
} // namespace
