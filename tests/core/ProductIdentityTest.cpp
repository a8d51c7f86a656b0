/*
 * Checks what is derived from a product's name: its title, its web links, the update checker's
 * configuration and the content of the about panel. The name is looked up in a table of product
 * rows, and the tests cover both a name that has a row and one that has none. A boolean passed
 * along chooses between the app and the plugin form of the links. The last test paints an emblem
 * into an image and probes its pixels.
 */
#include "core/AmpProcessor.h"
#include "core/identity/ProductIdentity.h"

#include <gtest/gtest.h>

namespace tamsvik
{
namespace
{
// The typographic apostrophe U+2019 as its three UTF-8 bytes; CharPointer_UTF8 is needed because a
// plain char pointer given to juce::String is meant for ASCII.
const juce::String apostrophe (juce::CharPointer_UTF8 ("\xe2\x80\x99"));

Product productNamed (const char* name)
{
    Product product;
    product.name = name;
    return product;
}

TEST (ProductIdentity, TheRowGivesTitleAndPageLinks)
{
    const auto* row = findProductRow ("SorrelwickAmp");
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->title(), "Velmora Sorrelwick Amp");
    // The lookup is case-sensitive, so a lower-case spelling finds no row.
    EXPECT_EQ (findProductRow ("sorrelwickamp"), nullptr);

    // A title is maker and name joined by a space, with each straight apostrophe turned into the
    // typographic one.
    const ProductRow quoted { "Maker's", "O'Amp", "", "", "", "", "", 0 };
    EXPECT_EQ (quoted.title(), "Maker" + apostrophe + "s O" + apostrophe + "Amp");

    const auto product = productNamed ("SorrelwickAmp");
    EXPECT_EQ (productPageLink (product, true), "https://velmora.example/amps/sorrelwick-amp?utm_source=sorrelwick-amp&utm_medium=app");
    EXPECT_TRUE (productPageLink (product, false).endsWith ("&utm_medium=plugin"));
}

TEST (ProductIdentity, UpdateConfigAsksTheMakersService)
{
    // The pointer stays null throughout: what counts is that the config carries the getter, not
    // that settings exist yet.
    juce::PropertiesFile* given = nullptr;
    const auto config = AmpProcessor::makeUpdateConfig (productNamed ("SorrelwickAmp"), false, [&given] { return given; });
    EXPECT_EQ (config.productName, "sorrelwick-amp");
    EXPECT_EQ (config.runningVersion, "1.0.0");
    EXPECT_EQ (config.serviceId, "velmora-sorrelwick-amp");
    EXPECT_EQ (config.pageLink, "https://velmora.example/amps/sorrelwick-amp?utm_source=sorrelwick-amp&utm_medium=plugin");
    EXPECT_TRUE (config.repository.isEmpty());
    EXPECT_TRUE (config.tagPrefix.isEmpty());
    EXPECT_EQ (config.timeoutMs, 5000);
    ASSERT_TRUE (config.settings);

    quorvane::appkit::UpdateChecker checker (config);
    EXPECT_EQ (checker.queriedHost(), "velmora.example");
    EXPECT_EQ (checker.releasesPageUrl(), config.pageLink);
}

// Without a row the links and service fields come out empty instead of failing, while the settings
// getter is still passed on. The about content then carries the plain product name in place of a
// row, and the site link keeps an empty utm_source.
TEST (ProductIdentity, AProductOutsideTheTableGetsDefaults)
{
    const auto product = productNamed ("SomeOtherAmp");
    EXPECT_TRUE (productPageLink (product, true).isEmpty());

    const auto update = AmpProcessor::makeUpdateConfig (product, true, [] { return nullptr; });
    EXPECT_TRUE (update.serviceId.isEmpty());
    EXPECT_TRUE (update.runningVersion.isEmpty());
    EXPECT_TRUE (update.settings);

    const auto about = face::aboutTheProduct (product, {}, true);
    EXPECT_FALSE (about.productRow.has_value());
    EXPECT_EQ (about.productName, "SomeOtherAmp");
    EXPECT_TRUE (about.siteLink.endsWith ("?utm_source=&utm_medium=app"));
}

TEST (ProductIdentity, AboutContentNamesTheBuildAndWhatItLinks)
{
    const auto about = face::aboutTheProduct (productNamed ("SorrelwickAmp"), {}, false);
    ASSERT_TRUE (about.productRow.has_value());
    EXPECT_EQ (about.productRow->displayName, "Sorrelwick Amp");
    EXPECT_EQ (about.productRow->serviceId, "velmora-sorrelwick-amp");
    // The row already supplies the display name, so the separate name is left empty; it is filled
    // when there is no row.
    EXPECT_TRUE (about.productName.isEmpty());
    EXPECT_EQ (about.productPageLink, productPageLink (productNamed ("SorrelwickAmp"), false));
    EXPECT_EQ (about.siteLink, "https://velmora.example?utm_source=sorrelwick-amp&utm_medium=plugin");
    EXPECT_EQ (about.supportLink, "https://velmora.example/support?utm_source=sorrelwick-amp&utm_medium=plugin");
    EXPECT_EQ (about.supportPrompt, "Like the app?");
    EXPECT_EQ (about.terms, "Freeware");
    EXPECT_EQ (about.os, "Linux");
    EXPECT_FALSE (about.arch.isEmpty());
    EXPECT_GT (about.buildTime, 20240101000000);
    EXPECT_TRUE (about.coreVersion.isEmpty());
    EXPECT_TRUE (about.disclaimer.isNotEmpty());
    EXPECT_EQ (about.disclaimer, about.disclaimer.trim());
    EXPECT_TRUE (about.makerEmblem);
    EXPECT_FALSE (about.productEmblem); // no image given: the panel's own emblem

    juce::StringArray names;

    for (const auto& library : about.libraries)
    {
        names.add (library.name);
        EXPECT_TRUE (library.version.isNotEmpty()) << library.name;
    }

    // Comparing one joined string catches a missing, added or reordered library. The check below
    // relies on this order, since it takes JUCE from index 5.
    EXPECT_EQ (names.joinIntoString (","), "quorvane appkit,tamsvik amp framework,cabir cabinet model,trov capture format,"
                                           "capture runner (.nam),JUCE,FFTW,libwebp,libcurl");
    EXPECT_EQ (about.libraries[5].version, "v" + juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION) + "."
                                               + juce::String (JUCE_BUILDNUMBER));
}

TEST (ProductIdentity, EmblemPaintersDrawCentredInTheirSquare)
{
    // The rectangle fills the whole view box, so the edges of the red area show exactly where the
    // painter placed the image.
    const char* svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#ff0000"/></svg>)";
    const juce::MemoryBlock image (svg, strlen (svg));
    const auto about = face::aboutTheProduct (productNamed ("SorrelwickAmp"), image, true);
    ASSERT_TRUE (about.productEmblem);

    juce::Image canvas (juce::Image::ARGB, 100, 100, true);
    {
        // The inner scope ends the Graphics object before the pixels are read, so that pending
        // drawing has reached the image.
        juce::Graphics g (canvas);
        about.productEmblem (g, 50.0f, 50.0f, 40.0f);
        // A painter without a drawable draws nothing.
        emblemPainter (nullptr) (g, 10.0f, 10.0f, 10.0f);
    }

    // A size of 40 centred on 50 covers 30 to 70: 31 lies inside, 28 and 72 outside. The pixel at
    // (10, 10) is where the painter without a drawable was called.
    EXPECT_EQ (canvas.getPixelAt (50, 50), juce::Colour (0xffff0000));
    EXPECT_EQ (canvas.getPixelAt (31, 31), juce::Colour (0xffff0000));
    EXPECT_EQ (canvas.getPixelAt (28, 50).getAlpha(), 0);
    EXPECT_EQ (canvas.getPixelAt (72, 50).getAlpha(), 0);
    EXPECT_EQ (canvas.getPixelAt (10, 10).getAlpha(), 0);
}
} // namespace
} // namespace tamsvik
