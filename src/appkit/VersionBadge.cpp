/*
 * Draws the version badge and opens the about panel from it. A click runs through mouseUp,
 * showAboutCallout and launchCallout into a call-out box; showAbout instead puts the panel into an
 * AboutOverlay that the badge owns and lays over a parent. The panel's onClose and the overlay's
 * onDismiss share one handler, which posts a message that ends in closeOverlay. The free functions
 * format versions and build times, choose a font that can draw a text, and tell from the settings
 * file whether the badge shows its dot.
 */
#include "appkit/VersionBadge.h"
#include "appkit/KitPalette.h"

#include "appkit/Translations.h"

#include <map>

namespace quorvane::appkit
{
namespace
{
// The version line takes this share of the height and the format line the rest. paint and
// dotBounds both use it, which keeps the dot level with the version.
constexpr float topShare = 0.56f;
constexpr float dotSize = 6.0f;
using palette::greyVersion;

bool isLeapYear (int year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; buildTimeText tests it before calling.
int daysInMonth (int year, int month) noexcept
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear (year) ? 29 : days[month - 1];
}

juce::String twoDigits (int n)
{
    return juce::String (n).paddedLeft ('0', 2);
}
} // namespace

//==============================================================================
juce::String versionLabel (const juce::String& text)
{
    const auto t = text.trim();

    if (t.isEmpty())
        return {};

    if (t.startsWithChar ('v') || t.startsWithChar ('V'))
        return "v" + t.substring (1);

    if (! juce::CharacterFunctions::isDigit (t[0]))
        return t;

    return "v" + t;
}

juce::String coreVersionLabel (const juce::String& text)
{
    // "1.4.0-beta+7" is cut to "v1.4.0". For "nightly-2" the cut leaves "nightly", which is no
    // version, so the whole label is returned.
    const auto label = versionLabel (text);
    const auto cut = label.upToFirstOccurrenceOf ("-", false, false).upToFirstOccurrenceOf ("+", false, false);
    return UpdateChecker::isValidVersionText (cut) ? cut : label;
}

juce::String buildTimeText (int64_t n)
{
    const auto fallback = juce::String (n);

    // Lets through exactly fourteen digits, which the divisions below rely on.
    if (n < 10000000000000 || n > 99999999999999)
        return fallback;

    // Each division drops the lower fields and % 100 keeps two digits: for 20240305143059, n /
    // 100000000 is 202403 and the month 3.
    const auto year = (int) (n / 10000000000), month = (int) (n / 100000000 % 100), day = (int) (n / 1000000 % 100);
    const auto hour = (int) (n / 10000 % 100), minute = (int) (n / 100 % 100), second = (int) (n % 100);

    if (month < 1 || month > 12 || day < 1 || day > daysInMonth (year, month) || hour > 23 || minute > 59 || second > 59)
        return fallback;

    // juce::Time counts months from 0, and the last argument says that the fields are UTC, not
    // local.
    const juce::Time instant (year, month - 1, day, hour, minute, second, 0, false);
    const juce::Time localFieldsAsUtc (instant.getYear(), instant.getMonth(), instant.getDayOfMonth(), instant.getHours(),
                                       instant.getMinutes(), instant.getSeconds(), 0, false);
    // Reading the local fields as if they were UTC makes the difference the zone's offset at that
    // instant, daylight saving included. For 14:30 UTC shown as 20:00 it is 330 minutes, written
    // "UTC+5:30".
    const auto offset = (int) ((localFieldsAsUtc.toMilliseconds() - instant.toMilliseconds()) / 60000);

    juce::String zone ("UTC");

    if (offset != 0)
    {
        zone << (offset > 0 ? "+" : "-") << juce::String (std::abs (offset) / 60);

        if (std::abs (offset) % 60 != 0)
            zone << ":" << twoDigits (std::abs (offset) % 60);
    }

    return juce::String (instant.getYear()) + "-" + twoDigits (instant.getMonth() + 1) + "-" + twoDigits (instant.getDayOfMonth())
         + " " + twoDigits (instant.getHours()) + ":" + twoDigits (instant.getMinutes()) + " (" + zone + ")";
}

// Compares each character's outline with that of the missing glyph; the first match sends the
// whole text to the default font.
juce::Font fontFor (const std::function<juce::Font (float)>& makeFont, const juce::String& text, float height)
{
    auto font = makeFont (height);
    const auto typeface = font.getTypefacePtr();

    if (typeface == nullptr)
        return font;

    // A face without a character draws its "missing" glyph, the same shape
    // it draws for a private-use code point that no face maps.
    static std::map<std::pair<const juce::Typeface*, juce::juce_wchar>, bool> known;
    auto outlineOf = [&typeface] (juce::juce_wchar c)
    {
        juce::Path outline;
        typeface->getOutlineForGlyph ((int) c, outline);
        return outline.toString();
    };
    const auto missing = outlineOf (0xf8ff);

    for (const auto c : text)
    {
        // Spaces and control characters have no shape to compare.
        if (c <= ' ')
            continue;

        const auto key = std::make_pair (typeface.get(), c);
        auto found = known.find (key);

        // Outlines are costly to build, so each result is kept for later calls. The map has no
        // lock, so calls must stay on one thread.
        if (found == known.end())
            found = known.emplace (key, outlineOf (c) != missing).first;

        if (! found->second)
            return juce::Font (height);
    }

    return font;
}

bool newerReleaseSeen (const UpdateChecker& checker)
{
    const auto* file = checker.settingsFile();

    if (file == nullptr)
        return false;

    const auto stored = file->getValue (checker.getConfig().seenLatestKey);
    // Text that is not a valid version makes isNewer return false, so a damaged setting shows no
    // dot.
    return stored.isNotEmpty() && UpdateChecker::isNewer (checker.getConfig().runningVersion, stored);
}

//==============================================================================
VersionBadge::VersionBadge (UpdateChecker& c, Config configuration, juce::String format)
    : checker (c), config (std::move (configuration)), formatName (std::move (format))
{
    // Must come before the tooltip below, which uses the product name.
    if (config.productRow && config.productName.isEmpty())
        config.productName = typographicApostrophes (config.productRow->displayName);

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (substitute (tr ("{product} {version} ({format}). Click for updates"),
                            { { "product", config.productName },
                              { "version", versionLabel (checker.getConfig().runningVersion) },
                              { "format", formatName } }));
}

VersionBadge::~VersionBadge()
{
    // The panel inside was made with a reference to this badge, so it goes while the badge is
    // still complete.
    overlay.reset();
}

juce::Rectangle<float> VersionBadge::dotBounds() const
{
    const auto top = (float) getHeight() * topShare;
    // Measures with the same font and height as paint; a change to one needs the other, or the dot
    // drifts from the text. At a height of 50, top is 28 and the dot starts at 14 - 3 = 11.
    const auto width = config.style.boldFont (14.0f).getStringWidthFloat (versionLabel (checker.getConfig().runningVersion));
    return { width + 4.0f, top / 2.0f - dotSize / 2.0f, dotSize, dotSize };
}

void VersionBadge::paint (juce::Graphics& g)
{
    // Read once per paint, so the text colour and the dot agree.
    const bool seen = newerReleaseSeen (checker);
    const auto area = getLocalBounds().toFloat();
    const auto top = area.getHeight() * topShare;

    g.setFont (config.style.boldFont (14.0f));
    g.setColour (seen ? config.accentColour : greyVersion);
    g.drawText (versionLabel (checker.getConfig().runningVersion), area.withHeight (top), juce::Justification::centredLeft, false);

    g.setFont (config.style.boldFont (10.0f));
    g.setColour (config.lineColour.withAlpha (0.9f));
    g.drawText (formatName, area.withTrimmedTop (top), juce::Justification::centredLeft, false);

    if (seen)
    {
        g.setColour (config.highlightColour);
        g.fillEllipse (dotBounds());
    }
}

void VersionBadge::mouseUp (const juce::MouseEvent& e)
{
    // Letting go outside the badge cancels the click.
    if (getLocalBounds().contains (e.getPosition()))
        showAboutCallout (Page::about);
}

std::unique_ptr<VersionBadge::Panel> VersionBadge::makePanel() const
{
    // The panel receives the typeface as it is now, so setTitleTypeface has to run before this.
    return std::make_unique<Panel> (const_cast<VersionBadge&> (*this), config, formatName, titleTypeface);
}

void VersionBadge::showAbout (juce::Component* parent, Page page)
{
    if (parent == nullptr)
        parent = getTopLevelComponent();

    // A badge that is its own top-level component has no window to cover.
    if (parent == nullptr || parent == this)
    {
        showAboutCallout (page);
        return;
    }

    // An overlay that is already open is destroyed by the assignment.
    auto next = std::make_unique<AboutOverlay> (makePanel(), *parent);
    overlay = std::move (next);

    // The weak reference covers a badge deleted before the message runs. A second dismissal finds
    // no overlay and does nothing.
    auto dismiss = [weak = juce::WeakReference<VersionBadge> (this)]
    {
        // Posted, so the overlay is never deleted inside its own handler.
        juce::MessageManager::callAsync ([weak]
        {
            if (auto* b = weak.get())
                b->closeOverlay();
        });
    };

    auto& panel = overlay->getPanel();
    panel.onClose = dismiss;
    overlay->onDismiss = dismiss;
    panel.setInOverlay (true);

    // The overlay is a child of the parent, not of the badge, so it would not inherit the badge's
    // look.
    overlay->setLookAndFeel (&getLookAndFeel());
    parent->addAndMakeVisible (*overlay);
    overlay->toFront (true);
    overlay->grabKeyboardFocus();
}

void VersionBadge::closeOverlay()
{
    if (overlay != nullptr)
    {
        // Emptying the member first means that anything run during the destruction already sees no
        // open overlay.
        auto closing = std::move (overlay);
        closing.reset();
    }
}

void VersionBadge::showAboutCallout (Page)
{
    auto* top = getTopLevelComponent();

    // Without a separate window the target is given in screen coordinates, otherwise in those of
    // the window.
    if (top == this)
        top = nullptr;

    launchCallout (makePanel(), top != nullptr ? top->getLocalArea (this, getLocalBounds()) : getScreenBounds(), top);
}

void VersionBadge::launchCallout (std::unique_ptr<Panel> panel, juce::Rectangle<int> target, juce::Component* topLevel)
{
    // The call-out box takes over the panel and deletes it when it closes.
    juce::CallOutBox::launchAsynchronously (std::move (panel), target, topLevel).setLookAndFeel (&getLookAndFeel());
}

//==============================================================================
VersionBadge::AboutOverlay::AboutOverlay (std::unique_ptr<Panel> p, juce::Component& covered) : panel (std::move (p)), parent (&covered)
{
    addAndMakeVisible (*panel);
    // Not opaque: the covered component must show through the veil.
    setOpaque (false);
    // Needed for Escape to reach keyPressed.
    setWantsKeyboardFocus (true);
    setBounds (covered.getLocalBounds());
    covered.addComponentListener (this);
}

VersionBadge::AboutOverlay::~AboutOverlay()
{
    // The safe pointer is null if the covered component was deleted first.
    if (parent != nullptr)
        parent->removeComponentListener (this);

    // Cleared before the panel goes, so its teardown cannot ask for another dismissal.
    onDismiss = nullptr;
    panel.reset();
    setLookAndFeel (nullptr);
}

void VersionBadge::AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (palette::black.withAlpha (0.22f));
}

void VersionBadge::AboutOverlay::resized()
{
    // Only moves the panel, which keeps its own size.
    panel->setCentrePosition (getLocalBounds().getCentre());
}

void VersionBadge::AboutOverlay::componentMovedOrResized (juce::Component& covered, bool, bool)
{
    // Follows the covered component's size; its position does not matter, as the overlay lies
    // inside it.
    setBounds (covered.getLocalBounds());
}

void VersionBadge::AboutOverlay::mouseDown (const juce::MouseEvent&)
{
    if (onDismiss)
        onDismiss();
}

bool VersionBadge::AboutOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Escape with Shift, Ctrl or Alt is left for other components to handle.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        if (onDismiss)
            onDismiss();

        return true;
    }

    return false;
}
} // namespace quorvane::appkit
