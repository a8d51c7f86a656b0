#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::appkit
{
/** Copies UTF-8 text with every ASCII apostrophe made typographic (U+2019). */
inline juce::String typographicApostrophes (const juce::String& text)
{
    return text.replace ("'", juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x99")));
}

/** A product's row of the maker's product table, as the kit reads it. */
struct ProductRowView
{
    juce::String maker, displayName, slug, pageUrl, serviceId, userAgentName, repository;
    uint64_t word = 0;
};
} // namespace quorvane::appkit
