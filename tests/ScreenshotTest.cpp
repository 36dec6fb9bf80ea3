// The README's screenshots never go stale: a fresh render of the built-in demo in every mode must
// match the committed pictures in docs/screenshots within a small tolerance (fonts may be
// rasterised a shade differently elsewhere). scripts/screenshots.sh renders them anew.

#include "OfflineInput.h"
#include "SnapshotSession.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
struct Difference
{
    double meanPerChannel = 0.0;
    double fractionOfPixelsFarOff = 0.0;
};

Difference Compare (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData x (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData y (b, juce::Image::BitmapData::readOnly);
    double total = 0.0;
    long farOff = 0;

    for (int row = 0; row < a.getHeight(); ++row)
    {
        for (int column = 0; column < a.getWidth(); ++column)
        {
            const auto p = x.getPixelColour (column, row);
            const auto q = y.getPixelColour (column, row);
            const int channels[] = { std::abs (p.getRed() - q.getRed()),
                                     std::abs (p.getGreen() - q.getGreen()),
                                     std::abs (p.getBlue() - q.getBlue()),
                                     std::abs (p.getAlpha() - q.getAlpha()) };
            int largest = 0;

            for (const int d : channels)
            {
                total += d;
                largest = std::max (largest, d);
            }

            farOff += largest > 24 ? 1 : 0;
        }
    }

    const double pixels = (double) a.getWidth() * a.getHeight();
    return { total / (4.0 * pixels), (double) farOff / pixels };
}

TEST (Screenshots, AFreshRenderMatchesTheCommittedPictures)
{
    juce::TemporaryFile directory;
    directory.getFile().createDirectory();
    const juce::File committed (ZELTO_SCREENSHOTS);

    SnapshotSession::Settings settings;
    settings.modes = { 0, 1, 2, 3, 4, 5 };
    settings.outputDirectory = directory.getFile();
    SnapshotSession session (settings);
    auto demo = OfflineInput::Demo (48000.0);
    AnalysisReport report;
    juce::String error;
    ASSERT_TRUE (session.Run (*demo, report, error)) << error;

    for (int mode = 0; mode < ZeltoMeter::numModes; ++mode)
    {
        const auto name = juce::String (ZeltoMeter::modeNames[mode]).toLowerCase() + ".png";
        const auto fresh = juce::ImageFileFormat::loadFrom (directory.getFile().getChildFile (name));
        const auto kept = juce::ImageFileFormat::loadFrom (committed.getChildFile (name));
        ASSERT_TRUE (kept.isValid()) << "docs/screenshots/" << name << " is missing";
        ASSERT_EQ (fresh.getBounds(), kept.getBounds()) << name;

        const auto difference = Compare (fresh, kept);
        EXPECT_LT (difference.meanPerChannel, 1.0) << name << ": run scripts/screenshots.sh";
        EXPECT_LT (difference.fractionOfPixelsFarOff, 0.005) << name << ": run scripts/screenshots.sh";
    }
}
} // namespace
