#pragma once

#include "appkit/KitPalette.h"
#include "appkit/ProductRowView.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

// What a product tells the version badge and its about panel, without the
// widgets: the product's identity builds it and the face hands it over.
namespace quorvane::appkit
{
/** What the badge and the about panel take from the face: the label
    typeface and the maker's logo. Plain JUCE defaults until a face hands in
    its own. */
struct KitStyle
{
    std::function<juce::Font (float height)> labelFont = [] (float height) { return juce::Font (height); };
    /** The bold texts: the badge's lines and the support link. */
    std::function<juce::Font (float height)> boldFont = [] (float height) { return juce::Font (height, juce::Font::bold); };
    /** Draws the maker's logo inside an area; empty for none. */
    std::function<void (juce::Graphics&, juce::Rectangle<float>)> drawLogo;
};

/** Paints an emblem centred on a point, in a square of a given size. */
using EmblemPainter = std::function<void (juce::Graphics&, float centreX, float centreY, float size)>;

/** A library the about panel credits. */
struct BadgeLibrary
{
    juce::String name, version, repository, commit, state;
};

/** What the badge and its about panel show of a product. */
struct BadgeConfig
{
    static constexpr const char* defaultFeedPrivacyShort = "Asks GitHub for the latest release. Nothing is sent to us.";
    static constexpr const char* defaultFeedPrivacyLong
        = "The request goes to github.com, which sees your IP address and this product's name and version. "
          "Nothing reaches us, and the versions are compared here on your machine.";

    juce::String productName, makerLine, productPageLink, siteLink;
    juce::String buildCommit;
    int64_t buildTime = 0;
    int reserved = -1;
    bool dirty = false;
    juce::String os, arch, builder, terms;
    std::vector<BadgeLibrary> libraries;
    juce::String coreName, coreVersion, coreRepository;
    EmblemPainter productEmblem, makerEmblem;
    std::optional<ProductRowView> productRow;
    juce::Colour markColour1 = palette::markInk, markColour2 = palette::markInk;
    std::optional<juce::Colour> markColour3;
    juce::Colour lineColour = palette::line, accentColour = palette::accent, highlightColour = palette::highlight,
                 titleColour = palette::markInk, cardColour = palette::card;
    juce::String feedPrivacyShort { defaultFeedPrivacyShort }, feedPrivacyLong { defaultFeedPrivacyLong };
    juce::String disclaimer, supportPrompt, supportLabel, supportLink;
    KitStyle style;
};
} // namespace quorvane::appkit
