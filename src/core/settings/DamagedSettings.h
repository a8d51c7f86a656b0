#pragma once

#include "files/FileKinds.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace tamsvik::prefs
{

/** The deepest markup a settings file or one of its values may hold; the
    product writes at most about six levels. */
constexpr int deepestSettingsNesting = 64;

/** Whether XML text nests elements no deeper than the limit, decided by a
    scan before JUCE's recursive reader sees it. Comments, processing
    instructions and character data are skipped; a document type is refused,
    since its entities could expand into markup. */
bool xmlNestingWithin (const juce::String& text, int limit = deepestSettingsNesting);

/** Keeps a damaged settings file beside itself as "<name>.damaged" (never
    replacing an older one), so that the defaults can be used without losing
    what the user had, and says so once in the log. Returns the sentence. */
juce::String keepAsDamaged (const juce::File& file, const juce::String& why);

/** Checks a JUCE property file before juce::PropertiesFile reads it: only a
    regular file within its kind's limit, XML that nests within the limit
    with PROPERTIES at its root, and values whose markup does too and that
    valueIsSound (when given) accepts. A damaged file is kept aside as above,
    so the property file starts from the defaults. Returns the sentence, or
    nothing for a sound or absent file. */
juce::String setAsideDamagedPropertyFile (
    const juce::File& file, files::FileKind kind,
    const std::function<bool (const juce::String& key, const juce::String& value)>& valueIsSound = {});

} // namespace tamsvik::prefs
