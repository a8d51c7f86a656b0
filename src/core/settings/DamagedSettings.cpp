#include "core/settings/DamagedSettings.h"

#include "core/state/StateBytes.h"
#include "files/JuceFileReading.h"

#include <cstring>

namespace tamsvik::prefs
{
namespace
{
/** The end of the text that starts a construct, or null when it never ends. */
const char* endOf (const char* from, const char* terminator)
{
    const char* end = std::strstr (from, terminator);
    return end != nullptr ? end + std::strlen (terminator) : nullptr;
}

bool nestingWithin (const char* p, int limit)
{
    int depth = 0;

    while (*p != 0)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (p[1] == '!' || p[1] == '?')
        {
            const char* terminator = std::strncmp (p, "<!--", 4) == 0             ? "-->"
                                     : std::strncmp (p, "<![CDATA[", 9) == 0      ? "]]>"
                                     : p[1] == '?'                                ? "?>"
                                                                                  : nullptr;
            if (terminator == nullptr)
                return false; // a document type

            // Unterminated, the reader stops there too.
            if ((p = endOf (p + 2, terminator)) == nullptr)
                return true;

            continue;
        }

        if (p[1] == '/')
        {
            depth = std::max (0, depth - 1);
            p = endOf (p, ">");

            if (p == nullptr)
                return true;

            continue;
        }

        if (++depth > limit)
            return false;

        // The start tag, minding quoted values: "/>" inside one closes nothing.
        for (++p; *p != 0 && *p != '>'; ++p)
        {
            if (*p == '"' || *p == '\'')
            {
                const char quote = *p;

                for (++p; *p != 0 && *p != quote; ++p)
                {
                }

                if (*p == 0)
                    return true;
            }
            else if (*p == '/' && p[1] == '>')
            {
                --depth;
                ++p;
                break;
            }
        }

        if (*p != 0)
            ++p;
    }

    return true;
}

/** Markup in the form JUCE's writer gives it: elements, quoted attributes
    and space, within the settings' nesting limit. */
bool isWrittenForm (const juce::String& text)
{
    StateBytes::Limits limits;
    limits.maxDepth = deepestSettingsNesting;
    return StateBytes::isPlainTreeText (text.toUTF8(), limits);
}

juce::String valueText (const juce::XmlElement& value)
{
    if (const auto* child = value.getFirstChildElement())
        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return value.getStringAttribute ("val");
}

/** Why a property file's text is damaged, or nothing. */
juce::String damageOf (const juce::String& text,
                       const std::function<bool (const juce::String&, const juce::String&)>& valueIsSound)
{
    const auto tooDeep = " nests more than " + juce::String (deepestSettingsNesting) + " levels deep";

    // JUCE's reader expands a document type's entities into markup.
    if (text.contains ("<!DOCTYPE"))
        return "its markup declares a document type";

    if (! xmlNestingWithin (text))
        return "its markup" + tooDeep;

    // JUCE's reader can loop for a long time on a malformed tag: only the
    // form its writer gives is read.
    if (! isWrittenForm (text))
        return "its markup is malformed";

    const auto xml = juce::parseXML (text);

    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return "it holds no settings that can be read";

    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto key = value->getStringAttribute ("name");
        const auto content = valueText (*value);

        // JUCE reads a value that looks like markup with the same recursive reader.
        // JUCE reads a value that looks like markup with the same reader, and
        // does so for every value when it saves the file.
        if (content.trimStart().startsWithChar ('<'))
        {
            if (content.contains ("<!DOCTYPE") || ! xmlNestingWithin (content))
                return "its value \"" + key + "\"" + tooDeep;

            if (! isWrittenForm (content))
                return "its value \"" + key + "\" is malformed markup";
        }

        if (valueIsSound && ! valueIsSound (key, content))
            return "its value \"" + key + "\" is damaged";
    }

    return {};
}
} // namespace

bool xmlNestingWithin (const juce::String& text, int limit)
{
    return nestingWithin (text.toRawUTF8(), limit);
}

juce::String keepAsDamaged (const juce::File& file, const juce::String& why)
{
    auto kept = file.getSiblingFile (file.getFileName() + ".damaged");

    for (int n = 2; kept.exists() || kept.isSymbolicLink(); ++n)
        kept = file.getSiblingFile (file.getFileName() + "." + juce::String (n) + ".damaged");

    const auto name = "\"" + file.getFileName() + "\"";
    const auto message = file.moveFileTo (kept)
                             ? name + " is damaged (" + why + "). It is kept as \"" + kept.getFileName()
                                   + "\", and the defaults are used."
                             : name + " is damaged (" + why + ") and could not be set aside; the defaults are used.";

    juce::Logger::writeToLog (message);
    return message;
}

juce::String setAsideDamagedPropertyFile (
    const juce::File& file, files::FileKind kind,
    const std::function<bool (const juce::String& key, const juce::String& value)>& valueIsSound)
{
    const auto read = files::readFile (file, kind);

    if (read.refusal == files::Refusal::missing)
        return {};

    juce::String why;

    try
    {
        why = read.ok() ? damageOf (files::textOf (read), valueIsSound) : files::refusalReasonText (read.refusal, kind);
    }
    catch (const std::bad_alloc&)
    {
        why = "it is too large to read";
    }

    return why.isEmpty() ? juce::String() : keepAsDamaged (file, why);
}

} // namespace tamsvik::prefs
