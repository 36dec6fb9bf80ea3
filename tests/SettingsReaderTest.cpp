#include "MinimalProcessor.h"
#include "OldReader.h"
#include "maker/SettingsDocument.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
juce::String Describe (const std::optional<SettingsDocument::Element>& element)
{
    if (! element.has_value())
        return "ignored";

    juce::String text = element->tagName;
    for (const auto& attribute : element->attributes)
        text << " " << attribute.name << "=[" << attribute.value << "]";
    return text;
}

juce::String Describe (const juce::XmlElement* element)
{
    if (element == nullptr)
        return "ignored";

    juce::String text = element->getTagName();
    for (int i = 0; i < element->getNumAttributes(); ++i)
        text << " " << element->getAttributeName (i) << "=[" << element->getAttributeValue (i) << "]";
    return text;
}

TEST (SettingsReaderDiff, CorpusReadsAsBefore)
{
    for (const auto& file : juce::File (ZELTO_FUZZ_CORPUS).findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        const auto now = Describe (SettingsDocument::Parse (block.getData(), (int) block.getSize()));
        const auto before = Describe (oldreader::Parse (block.getData(), (int) block.getSize()).get());
        EXPECT_EQ (now, before) << file.getFileName();
        std::printf ("%s: %s\n", file.getFileName().toRawUTF8(), now.toRawUTF8());
    }
}

class Writer : public MinimalProcessor
{
public:
    std::map<juce::String, juce::String>& Settings() { return settingsMap; }
};

juce::String RandomText (std::mt19937& random)
{
    static const juce::juce_wchar alphabet[] = { 'a',  'Z',  '0',  ' ',    '&',     '<',     '>',
                                                 '"',  '\'', '\t', '\n',   '\r',    ';',     '#',
                                                 '=',  '/',  0xe9, 0x20ac, 0x1f3b5, 0xfeff,  0xfffd,
                                                 0x7f, 0x85, 0xa0, 0xd7ff, 0xe000,  0x10ffff };
    juce::String text;
    const int length = (int) (random() % 12);
    for (int i = 0; i < length; ++i)
        text += alphabet[random() % (sizeof (alphabet) / sizeof (alphabet[0]))];
    return text;
}

TEST (SettingsReaderDiff, WriterDocumentsReadAsBefore)
{
    std::mt19937 random (20261211u);

    for (int round = 0; round < 300; ++round)
    {
        Writer writer;
        for (int i = 0; i < 5; ++i)
            writer.Settings()["k" + juce::String (round) + "_" + juce::String (i)] = RandomText (random);

        juce::MemoryBlock saved;
        writer.getStateInformation (saved);
        const auto now = Describe (SettingsDocument::Parse (saved.getData(), (int) saved.getSize()));
        const auto before = Describe (oldreader::Parse (saved.getData(), (int) saved.getSize()).get());
        ASSERT_EQ (now, before) << round;
    }
}
} // namespace
