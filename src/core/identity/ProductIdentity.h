#pragma once

#include "appkit/BadgeConfig.h"
#include "core/Product.h"

#include <juce_core/juce_core.h>

namespace juce
{
class Drawable;
}

namespace tamsvik
{
/** One product of the maker's table: seven UTF-8 texts and a word that
    travels with the row. */
struct ProductRow
{
    const char* maker = "";
    const char* displayName = "";
    const char* slug = "";
    const char* pageUrl = "";
    const char* serviceId = "";
    const char* userAgentName = "";
    const char* repository = "";
    uint64_t word = 0;

    /** Maker and display name with typographic apostrophes ("Velmora Sorrelwick Amp"). */
    juce::String title() const;
    quorvane::appkit::ProductRowView view() const;
};

/** The row of a build name (exact comparison), or null. */
const ProductRow* findProductRow (const juce::String& buildName);

/** The build name of the product whose display name a caption is, or begins
    with followed by two spaces ("Sorrelwick Amp  VST3"); empty when none. */
juce::String buildNameOfCaption (const juce::String& caption);

/** The maker's site, its support page and their label. */
struct MakerSite
{
    static constexpr const char* origin = "https://velmora.example";
    static constexpr const char* supportLink = "https://velmora.example/support";
    static constexpr const char* supportLabel = "Support Velmora";
};

/** The product page with its campaign parameters; empty for a product outside the table. */
juce::String productPageLink (const Product& product, bool standalone);

/** The about panel's content for a product name, page link and campaign query. */
quorvane::appkit::BadgeConfig aboutConfig (const juce::String& productName, const juce::String& pageLink,
                                                    const juce::String& query);

/** Paints a drawable centred in the square of a given size around a point, at full opacity. */
quorvane::appkit::EmblemPainter emblemPainter (std::shared_ptr<juce::Drawable> drawable);

namespace face
{
    /** The about content of a product, with its emblem made from image data
        (SVG or a picture) and its table row. */
    quorvane::appkit::BadgeConfig aboutTheProduct (const Product& product, const juce::MemoryBlock& emblemImage,
                                                            bool standalone);
}
} // namespace tamsvik
