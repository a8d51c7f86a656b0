#pragma once

#include "core/Skin.h"
#include "panel/Section.h"

namespace tamsvik::face
{
class Console;
}

namespace tamsvik::lanternfell
{
/** What the product's own sections share beyond the face's context: the
    product's skin and the face they sit on, whose channel, menus and gate
    learner they use. Both outlive every section. */
struct ProductParts
{
    const Skin& skin;
    face::Console& face;
};

/** A section of the product's dashboard. */
class ProductSection : public face::Section
{
public:
    ProductSection (const face::SectionContext& sectionContext, ProductParts partsToUse)
        : Section (sectionContext), parts (partsToUse) {}

protected:
    /** The channel the channel store plays; 0 without one. */
    int activeChannel() const;
    /** The product's stored setting, or the fallback. */
    juce::var readSetting (const char* key, const juce::var& fallback) const;
    void storeSetting (const char* key, const juce::var& value) const;

    ProductParts parts;
    const Skin& skin = parts.skin;
};

/** The gears the skin's channels make: one for each pair of TURBO twins. */
int gearPositionsOf (const Skin& skin);
} // namespace tamsvik::lanternfell
