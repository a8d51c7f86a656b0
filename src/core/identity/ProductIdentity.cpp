/*
 * Keeps the table of products and derives from it what the program shows or sends about itself:
 * titles, page links, the about panel and the update checker's settings. Most of these start from
 * findProductRow, and a build name outside the table gives empty links or a configuration without
 * product details. The about panel is made in two steps: aboutConfig collects the build stamp,
 * system, library versions and maker details, then aboutTheProduct adds the emblem and the product
 * row. Rows are constants, so pointers to them stay valid throughout.
 */
#include "core/identity/ProductIdentity.h"
#include "core/Palette.h"

#include "BuildStamp.h"
#include "cabinet/EmbeddedResources.h"
#include "core/AmpProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <curl/curl.h>
#include <fftw3.h>
#include <sys/utsname.h>
#include <webp/decode.h>

namespace tamsvik
{
namespace
{
// The maker's products that this code base builds.
constexpr std::pair<const char*, ProductRow> productTable[] = {
    { "SorrelwickAmp",
      { "Velmora", "Sorrelwick Amp", "sorrelwick-amp", "https://velmora.example/amps/sorrelwick-amp", "velmora-sorrelwick-amp",
        "sorrelwick-amp", "", 0 } },
};

// A juce::String made straight from a char pointer expects ASCII; the explicit UTF-8 pointer keeps
// other characters in the table intact.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** "1.2.3" from a library's packed version number, major x 10000 + minor x 100 + patch. */
juce::String dottedVersion (int major, int minor, int patch)
{
    return juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch);
}

/** What this build links, with the versions it was built against or runs with. */
std::vector<quorvane::appkit::BadgeLibrary> linkedLibraries()
{
    const juce::String own = build::version;
    // The "g" goes only before a commit that is there, so an empty one stays empty instead of
    // showing a lone letter.
    const juce::String commit = *build::commit != 0 ? "g" + juce::String (build::commit) : juce::String();
    // libwebp packs its version one byte per part: 0x010203 is taken apart below as 1, 2 and 3.
    const auto webp = WebPGetDecoderVersion();
    const auto* curl = curl_version_info (CURLVERSION_NOW);
    // Keeps all that follows "fftw-", including suffixes that name the processor extensions;
    // without that prefix the result is empty.
    const auto fftw = juce::String (fftwf_version).fromFirstOccurrenceOf ("fftw-", false, false);
    const auto juceVersion = juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf (" ", false, false);

    return {
        { "quorvane appkit", own, {}, commit, {} },
        { "tamsvik amp framework", own, {}, commit, {} },
        { "cabir cabinet model", own, {}, commit, {} },
        { "trov capture format", own, {}, commit, {} },
        { "capture runner (.nam)", own, {}, commit, "own" },
        { "JUCE", juceVersion, {}, {}, "debian" },
        { "FFTW", fftw, {}, {}, "debian" },
        { "libwebp", dottedVersion ((webp >> 16) & 0xff, (webp >> 8) & 0xff, webp & 0xff), {}, {}, "debian" },
        { "libcurl", curl != nullptr ? juce::String (curl->version) : juce::String(), {}, {}, "debian" },
    };
}

// Returns a shared pointer because painters held in a std::function must be copyable. Empty input
// and data that JUCE cannot read both give null, which the painters test for.
std::shared_ptr<juce::Drawable> drawableFrom (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    return std::shared_ptr<juce::Drawable> (juce::Drawable::createFromImageData (data, size).release());
}

std::shared_ptr<juce::Drawable> makerLogo()
{
    // Parsed on the first call and shared from then on. A failed load is remembered too and gives
    // null each time.
    static const auto logo = []
    {
        int size = 0;
        const auto* data = EmbeddedResources::findBass ("logo_svg", size);
        // A negative size becomes 0 before the cast, which would otherwise turn it into a huge
        // length; drawableFrom then returns null.
        return drawableFrom (data, (size_t) std::max (0, size));
    }();
    return logo;
}

juce::String disclaimerText()
{
    // Read through its generated size: the wording is ours and its length follows it.
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (embedded::noticeTxtData), embedded::noticeTxtSize).trim();
}
} // namespace

juce::String ProductRow::title() const
{
    return quorvane::appkit::typographicApostrophes (utf8 (maker) + " " + utf8 (displayName));
}

quorvane::appkit::ProductRowView ProductRow::view() const
{
    // The values go by position and the first seven are all text, so a swapped pair would still
    // compile. Keep their order in step with ProductRowView.
    return { utf8 (maker), utf8 (displayName), utf8 (slug), utf8 (pageUrl), utf8 (serviceId), utf8 (userAgentName), utf8 (repository), word };
}

const ProductRow* findProductRow (const juce::String& buildName)
{
    // Bound by reference so that &row points into the table itself; a copy would be gone after the
    // loop. The comparison is exact, including case.
    for (const auto& [name, row] : productTable)
        if (buildName == name)
            return &row;

    return nullptr;
}

juce::String buildNameOfCaption (const juce::String& caption)
{
    for (const auto& [name, row] : productTable)
    {
        const auto display = utf8 (row.displayName);
        // A caption is the display name alone or followed by two spaces and more text. Asking for
        // two spaces keeps a name from matching a longer one that continues after a single space.
        // The empty test stops a nameless row from matching a caption that begins with two spaces.
        if (display.isNotEmpty() && (caption == display || caption.startsWith (display + "  ")))
            return name;
    }

    return {};
}

juce::String productPageLink (const Product& product, bool standalone)
{
    const auto* row = findProductRow (product.name);

    if (row == nullptr)
        return {};

    // The "?" is added here, so the table's page address must not carry a query of its own.
    return utf8 (row->pageUrl) + "?utm_source=" + utf8 (row->slug) + "&utm_medium=" + (standalone ? "app" : "plugin");
}

quorvane::appkit::EmblemPainter emblemPainter (std::shared_ptr<juce::Drawable> drawable)
{
    // The captured pointer keeps the drawing alive as long as any copy of the painter. x and y are
    // the centre: x = 50 with s = 20 paints from 40 to 60.
    return [drawable] (juce::Graphics& g, float x, float y, float s)
    {
        if (drawable != nullptr)
            drawable->drawWithin (g, { x - s / 2.0f, y - s / 2.0f, s, s }, juce::RectanglePlacement::centred, 1.0f);
    };
}

// The query comes without its "?", which is put in front here for both the site link and the
// support link.
quorvane::appkit::BadgeConfig aboutConfig (const juce::String& productName, const juce::String& pageLink,
                                                    const juce::String& query)
{
    quorvane::appkit::BadgeConfig config;
    config.productName = productName;
    config.makerLine = "by Velmora";
    config.productPageLink = pageLink;
    config.siteLink = juce::String (MakerSite::origin) + "?" + query;

    config.buildCommit = build::commit;
    config.buildTime = build::time;
    config.dirty = build::dirty;

    utsname system {};

    // If the call fails, the system and architecture fields keep their defaults.
    if (uname (&system) == 0)
    {
        config.os = system.sysname;
        config.arch = system.machine;
    }

    config.builder = build::builder;
    config.terms = "Freeware";
    config.libraries = linkedLibraries();
    config.coreName = "core ";
    config.makerEmblem = emblemPainter (makerLogo());
    config.cardColour = palette::loadPanel;
    config.disclaimer = disclaimerText();
    config.supportPrompt = "Like the app?";
    config.supportLabel = MakerSite::supportLabel;
    config.supportLink = juce::String (MakerSite::supportLink) + "?" + query;
    // The logo is captured by value because the painter outlives this function along with the
    // returned configuration.
    config.style.drawLogo = [logo = makerLogo()] (juce::Graphics& g, juce::Rectangle<float> area)
    {
        if (logo != nullptr)
            logo->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
    };
    return config;
}

namespace face
{
    quorvane::appkit::BadgeConfig aboutTheProduct (const Product& product, const juce::MemoryBlock& emblemImage,
                                                            bool standalone)
    {
        const auto* row = findProductRow (product.name);
        // The source here is userAgentName, whereas productPageLink uses the slug. A build outside
        // the table leaves the source empty.
        const auto query = "utm_source=" + (row != nullptr ? utf8 (row->userAgentName) : juce::String())
                         + "&utm_medium=" + (standalone ? "app" : "plugin");

        auto config = aboutConfig (product.name, productPageLink (product, standalone), query);
        // Without an image of its own the panel draws its default emblem.
        if (auto emblem = drawableFrom (emblemImage.getData(), emblemImage.getSize()))
            config.productEmblem = emblemPainter (std::move (emblem));

        // The row view carries the names for a known product, so the plain name is cleared; it
        // stays set only for a build outside the table.
        if (row != nullptr)
        {
            config.productRow = row->view();
            config.productName.clear();
        }

        return config;
    }
} // namespace face

quorvane::appkit::UpdateChecker::Config AmpProcessor::makeUpdateConfig (const Product& product, bool standalone,
                                                                         std::function<juce::PropertiesFile*()> settings)
{
    quorvane::appkit::UpdateChecker::Config config;
    const auto* row = findProductRow (product.name);

    // The four product fields are filled together or not at all: an unknown build or a missing
    // version leaves them at their defaults. The null test has to come before the version's first
    // character is read.
    if (row != nullptr && product.version != nullptr && *product.version != 0)
    {
        config.productName = utf8 (row->userAgentName);
        config.runningVersion = utf8 (product.version);
        config.serviceId = utf8 (row->serviceId);
        config.pageLink = productPageLink (product, standalone);
    }

    // Set in either case. It is a function, so the settings file is asked for when the function is
    // called, not here.
    config.settings = std::move (settings);
    return config;
}
} // namespace tamsvik
