/*
 * Builds, lays out and paints the panel that lists the product, its libraries, its links and its
 * update state. The constructor turns the configuration into table rows and controls, collects the
 * same facts as plain text for copying, and sizes the panel last; resized() then places the
 * children and paint() draws what is not a child. A check runs from runCheck through the checker's
 * callback to handleResult, which shows either the status label or the download link. A timer at
 * 24 ticks a second ends the "copied" note and drives the pulse. After construction the badge may
 * be gone, so it is tested before use.
 */
#include "appkit/BrandMark.h"
#include "appkit/KitPalette.h"
#include "appkit/LinkLauncher.h"
#include "appkit/Translations.h"
#include "appkit/VersionBadge.h"

namespace quorvane::appkit
{
namespace
{
using palette::dimText;
using palette::faintText;
using palette::noteText;
using palette::offlineText;
using palette::upToDateText;

// baseHeight covers everything but the table rows and the disclaimer. The steps in resized() and
// placeControls add up to 320 with the support section, so 346 leaves 26 to spare. A control that
// grows has to be added here as well, or it runs into the footer.
constexpr int margin = 14, headerTop = 12, headerHeight = 72, emblemSquare = 66, rowHeight = 18, footerHeight = 18,
              supportHeight = 72, glyphSize = 34, baseHeight = 346, narrowestWidth = 560;
constexpr float tableFontHeight = 13.0f;

// These English texts double as the keys given to tr, so rewording one also changes what is looked
// up. Translations must keep {site}, which is filled in afterwards.
constexpr const char* checkingKey = "Checking for updates";
constexpr const char* serviceShortKey = "Asks {site} for the latest release.";
constexpr const char* serviceLongKey = "The request goes to {site}, the maker's site, which sees your IP address and this "
                                       "product's name and version. Nothing else is sent, and the versions are compared here on your machine.";

// Git's describe text puts a "g" before the hash, which a commit address must not have: "g1a2b3c"
// becomes "1a2b3c". A hash is hexadecimal, so a leading "g" cannot be part of it.
juce::String withoutLeadingG (const juce::String& commit)
{
    return commit.startsWithChar ('g') ? commit.substring (1) : commit;
}

int textWidth (const juce::Font& font, const juce::String& text)
{
    // Rounding up keeps the last fraction of a pixel: 41.2 gives 42. The outer call merely turns
    // the whole number into an int.
    return juce::roundToInt (std::ceil (font.getStringWidthFloat (text)));
}

// Removes the label's border, so text starts at the label's left edge and measured widths hold,
// and lets clicks pass through to what lies behind. A label that needs the mouse has to turn it on
// again afterwards.
void styleLabel (juce::Label& label, const juce::Font& font, juce::Colour colour, juce::Justification justification = juce::Justification::centredLeft)
{
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
    label.setBorderSize ({});
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

void SafeLink::clicked()
{
    // The base class's clicked() is not called, so the address is opened once, by the opener, and
    // not by the button's own launcher as well.
    openLinkThroughOpener (getURL());
}

//==============================================================================
class VersionBadge::Panel::TitleHit : public juce::Component, public juce::SettableTooltipClient
{
public:
    juce::URL url;
    std::function<void (bool)> onHover;

    TitleHit() { setMouseCursor (juce::MouseCursor::PointingHandCursor); }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // The click counts on release inside the area, so dragging off cancels it. An address that
        // is not well formed, such as an empty product page, does nothing.
        if (getLocalBounds().contains (e.getPosition()) && url.isWellFormed())
            openLinkThroughOpener (url);
    }
    void mouseEnter (const juce::MouseEvent&) override { if (onHover) onHover (true); }
    void mouseExit (const juce::MouseEvent&) override { if (onHover) onHover (false); }
};

// One line of the table. Version and commit each have a label and a link; all children start
// hidden, and addLibraryRow shows one of each pair. Code that places or measures a cell must ask
// which one is visible.
class VersionBadge::Panel::LibraryRow : public juce::Component
{
public:
    juce::Label name, version, state, commit, time;
    SafeLink versionLink, commitLink;

    LibraryRow()
    {
        // The row lets clicks fall through while its links still take theirs. A click beside a
        // link thus reaches the panel, which copies the build stamp.
        setInterceptsMouseClicks (false, true);

        for (auto* label : { &name, &version, &state, &commit, &time })
            addChildComponent (*label);

        addChildComponent (versionLink);
        addChildComponent (commitLink);
    }
};

//==============================================================================
VersionBadge::Panel::Panel (VersionBadge& owner, Config c, juce::String format, juce::Typeface::Ptr typeface)
    : badge (&owner), config (std::move (c)), formatName (std::move (format)), titleTypeface (std::move (typeface)),
      buttonLook (config.style.labelFont)
{
    openLink = openLinkThroughOpener;
    auto& checker = owner.getChecker();
    releasesPage = checker.releasesPageUrl();
    digitWidth = std::max (1.0f, font (tableFontHeight).getStringWidthFloat ("0"));

    // The children are added in this order, which is also the order they overlap in.
    const auto& checkerConfig = checker.getConfig();
    const auto table = tableRows (checkerConfig);
    // Chooses the wording in showUpdateStatus, so it has to be set before that can run further
    // down. The first row is the product's, and tableRows puts it there in every case.
    versionIsRelease = table.front().version == versionLabel (checkerConfig.runningVersion);
    // The stamp's lines come in the order of these two calls: table rows first, then terms,
    // platform and page. The joined text is kept and not rebuilt later.
    auto stampLines = addLibraryRows (table);
    addFooterLines (stampLines);
    buildStamp = stampLines.joinIntoString ("\n");
    addTitle();
    addUpdateControls (checker);
    addSupport();
    addCloseAndDisclaimer();
    addPrivacyNote (checker);

    // A newer release found by an earlier check is shown at once, without a new request, and links
    // to the releases page. This needs the controls and the title to exist already:
    // showUpdateStatus calls resized(), and placeHeader uses titleHit when there is no brandMark.
    if (newerReleaseSeen (checker))
        showUpdateStatus (checker.settingsFile()->getValue (checkerConfig.seenLatestKey), juce::URL (releasesPage));

    startTimerHz (24);
    // Comes last because setting the size triggers resized(), which places all the children made
    // above.
    sizeToContent();
}

std::vector<VersionBadge::Panel::Row> VersionBadge::Panel::tableRows (const UpdateChecker::Config& checkerConfig) const
{
    // The product, the core when it has a version, then the libraries.
    std::vector<Row> table;
    // The product's row is always present, so front() is valid for the callers. With a service id
    // the repository stays empty, and the row then shows plain text instead of links.
    table.push_back ({ config.productName, checkerConfig.runningVersion,
                       checkerConfig.serviceId.isNotEmpty() ? juce::String() : checkerConfig.repository, {}, {}, {} });

    if (config.coreVersion.isNotEmpty())
        table.push_back ({ config.coreName.trimEnd(), config.coreVersion, config.coreRepository, {}, {}, {} });

    for (const auto& library : config.libraries)
        table.push_back ({ library.name, library.version, library.repository, library.commit, library.state, {} });

    for (auto& row : table)
    {
        // Splits a describe text such as "v1.4.2-5-g1a2b3c" into version "v1.4.2" and commit
        // "g1a2b3c". A commit or state given in the configuration wins over the parsed one.
        const auto parsed = parseDescribe (row.version);
        const auto givenCommit = row.commit, givenState = row.state;
        row.version = parsed.version;
        row.commit = givenCommit.isNotEmpty() ? givenCommit : parsed.commit;
        row.state = givenState.isNotEmpty() ? givenState : parsed.state;
    }

    // The product's row tells this build.
    auto& product = table.front();
    product.version = coreVersionLabel (checkerConfig.runningVersion);
    product.state = config.dirty ? "dirty" : "";
    product.commit = config.buildCommit.isNotEmpty() ? "g" + config.buildCommit : juce::String();
    product.time = buildTimeText (config.buildTime);
    return table;
}

// Works in two passes: the first finds the stamp's column widths in characters, the second makes
// the rows, pads the stamp lines and measures the same texts in pixels. The pixel widths are
// complete after the last row, so the columns are placed then.
juce::StringArray VersionBadge::Panel::addLibraryRows (const std::vector<Row>& table)
{
    // Character widths of the stamp's columns.
    int stampWidths[4] {};

    for (const auto& row : table)
    {
        // The two extra characters are the gap between columns. Names of 4 and 7 characters give a
        // width of 9, so the shorter one gets five spaces.
        stampWidths[0] = std::max (stampWidths[0], row.name.length() + 2);
        stampWidths[1] = std::max (stampWidths[1], row.version.length() + 2);
        // State and commit shrink to no column at all when they are empty in every row.
        stampWidths[2] = std::max (stampWidths[2], row.state.isEmpty() ? 0 : row.state.length() + 2);
        stampWidths[3] = std::max (stampWidths[3], row.commit.isEmpty() ? 0 : row.commit.length() + 2);
    }

    juce::StringArray stampLines;
    float widest[5] {};

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        addLibraryRow (row, i == 0);

        const juce::String columns[] = { row.name, row.version, row.state, row.commit, row.time };
        juce::String line;

        for (int column = 0; column < 4; ++column)
            line << columns[column].paddedRight (' ', stampWidths[column]);

        // The time is the last column and is not padded. Trimming removes the spaces left behind
        // in rows that have none.
        stampLines.add ((line + row.time).trimEnd());

        // The font is picked per text, so each text is measured with the font it will be drawn in.
        for (int column = 0; column < 5; ++column)
            widest[column] = std::max (widest[column], font (columns[column], tableFontHeight).getStringWidthFloat (columns[column]));
    }

    placeColumns (widest);
    return stampLines;
}

void VersionBadge::Panel::addLibraryRow (const Row& row, bool isProduct)
{
    // The order of rows is the table's order; painting and placing both count on it.
    auto* libraryRow = rows.add (new LibraryRow());
    addAndMakeVisible (*libraryRow);

    auto showCell = [this] (juce::Label& label, const juce::String& text, juce::Colour colour)
    {
        // The font depends on the text, so it is chosen here for each cell and not once for the
        // table.
        styleLabel (label, font (text, tableFontHeight), colour);
        label.setText (text, juce::dontSendNotification);
        label.setVisible (true);
    };
    auto showLink = [this] (SafeLink& link, const juce::String& text, const juce::String& url, juce::Colour colour)
    {
        link.setButtonText (text);
        link.setURL (juce::URL (url));
        // The false keeps the link at the font's own height; otherwise the button would scale it
        // to its bounds and it would no longer match the labels.
        link.setFont (font (text, tableFontHeight), false, juce::Justification::centredLeft);
        link.setColour (juce::HyperlinkButton::textColourId, colour);
        link.setVisible (true);
        watch (link);
    };
    const auto repositoryPage = juce::String (codeHostingBase) + "/" + row.repository;

    showCell (libraryRow->name, row.name, isProduct ? config.titleColour : dimText);

    // A link needs both a repository and a version to point at. Without either the version is a
    // plain label, which may be empty.
    if (row.repository.isNotEmpty() && row.version.isNotEmpty())
        showLink (libraryRow->versionLink, row.version, repositoryPage + "/releases/tag/" + row.version, config.accentColour);
    else
        showCell (libraryRow->version, row.version, dimText);

    showCell (libraryRow->state, row.state, faintText);

    // The text keeps the "g" and the address drops it: "g1a2b3c" leads to the commit page of
    // 1a2b3c.
    if (row.repository.isNotEmpty() && row.commit.isNotEmpty())
        showLink (libraryRow->commitLink, row.commit, repositoryPage + "/commit/" + withoutLeadingG (row.commit),
                  faintText.interpolatedWith (config.accentColour, 0.35f));
    else
        showCell (libraryRow->commit, row.commit, faintText);

    showCell (libraryRow->time, row.time, faintText);
}

// Sets each column's start and width from its widest text. A cell is 10 wider than the text and
// the next starts 24 after it, which leaves 14 between cells; an empty column takes no room.
// Widest texts of 60, 40.5, 0, 50 and 0 start at 0, 84, 149, 149 and 223.
void VersionBadge::Panel::placeColumns (const float (&widest)[5])
{
    int x = 0;

    for (int column = 0; column < 5; ++column)
    {
        columnX[column] = x;
        columnWidth[column] = widest[column] < 1.0f ? 0 : (int) std::ceil (widest[column]) + 10;

        if (columnWidth[column] > 0)
            x += (int) std::ceil (widest[column]) + 24;
    }

    // Takes off the gap after the last column. In that example 223 - 14 is 209, the right end of
    // the commit cell at 149 + 60. An empty table gives 0 instead of a negative width.
    tableWidth = x >= 15 ? x - 14 : 0;
}

void VersionBadge::Panel::addFooterLines (juce::StringArray& stampLines)
{
    // Terms, product page and platform.
    styleLabel (termsLabel, font (config.terms, tableFontHeight), dimText);
    termsLabel.setText (config.terms, juce::dontSendNotification);
    addAndMakeVisible (termsLabel);

    juce::String pageText;

    if (config.productPageLink.isNotEmpty())
    {
        // The shown text drops the query and one closing slash, while the link itself keeps the
        // full address.
        pageText = config.productPageLink.upToFirstOccurrenceOf ("?", false, false);

        if (pageText.endsWithChar ('/'))
            pageText = pageText.dropLastCharacters (1);

        pageLink.setButtonText (pageText);
        pageLink.setURL (juce::URL (config.productPageLink));
        pageLink.setFont (font (pageText, tableFontHeight), false, juce::Justification::centredRight);
        pageLink.setColour (juce::HyperlinkButton::textColourId, config.accentColour);
        addAndMakeVisible (pageLink);
        watch (pageLink);
    }

    // The separator is written as UTF-8 bytes and needs the CharPointer_UTF8 wrapper, because a
    // juce::String made from a plain char pointer expects ASCII.
    juce::String platform = formatName + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + config.os + " " + config.arch;

    if (config.builder.isNotEmpty())
        platform << juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) << config.builder;

    styleLabel (platformLabel, font (platform, tableFontHeight), dimText);
    platformLabel.setText (platform, juce::dontSendNotification);
    addAndMakeVisible (platformLabel);

    // Added after the table's lines, so the copied text ends with terms, platform and, if there is
    // one, the page.
    stampLines.add (config.terms);
    stampLines.add (platform);

    if (pageText.isNotEmpty())
        stampLines.add (pageText);
}

void VersionBadge::Panel::addTitle()
{
    // With a product row the brand mark draws and handles the whole title, and titleHit stays
    // null. Otherwise paint() draws emblem and name and titleHit takes the clicks. The rest of the
    // panel tells the two cases apart by brandMark being null.
    if (config.productRow)
    {
        brandMark = std::make_unique<chrome::BrandMark> (*config.productRow, config.style.labelFont,
                                                         [this] (juce::Graphics& g, juce::Rectangle<float> area, bool)
        {
            const auto centre = area.getCentre();

            if (config.productEmblem)
                config.productEmblem (g, centre.x, centre.y, area.getWidth());
            else
                paintDefaultEmblem (g, centre, area.getWidth());
        });
        brandMark->setColours (config.markColour1, config.markColour2, config.markColour3.value_or (config.highlightColour));
        // Answers false when no opener is set, which tells the mark that nothing was opened.
        brandMark->openUrl = [this] (const juce::URL& url) { return openLink ? openLink (url) : false; };
        addAndMakeVisible (*brandMark);
        watch (*brandMark);
        return;
    }

    titleLink.setButtonText (config.productName);
    titleLink.setURL (juce::URL (config.siteLink.isNotEmpty() ? config.siteLink : config.productPageLink));
    titleLink.setFont (font (19.0f), false, juce::Justification::centredLeft);
    titleLink.setColour (juce::HyperlinkButton::textColourId, config.accentColour);

    titleHit = std::make_unique<TitleHit>();
    titleHit->url = juce::URL (config.productPageLink);
    // The title is painted by the panel and not by this component, so a change of hover has to
    // repaint the panel's header.
    titleHit->onHover = [this] (bool over)
    {
        titleHovered = over;
        repaint (headerArea);
    };
    addAndMakeVisible (*titleHit);
    watch (*titleHit);
}

void VersionBadge::Panel::addUpdateControls (UpdateChecker& checker)
{
    // Both buttons point at a member of this panel, so the destructor has to detach them again.
    checkButton.setLookAndFeel (&buttonLook);
    autoToggle.setLookAndFeel (&buttonLook);
    checkButton.setButtonText (tr ("Check for updates"));
    checkButton.onClick = [this] { runCheck(); };
    addAndMakeVisible (checkButton);

    auto* settings = checker.settingsFile();
    autoToggle.setButtonText (tr ("Automatically, once a day"));
    // Without a settings file the box is off; with one, a missing entry counts as on. The state is
    // set silently and before onClick exists, so opening the panel does not write the setting.
    autoToggle.setToggleState (settings != nullptr && settings->getBoolValue (checker.getConfig().autoCheckKey, true),
                               juce::dontSendNotification);
    autoToggle.setColour (juce::ToggleButton::textColourId, dimText);
    autoToggle.setColour (juce::ToggleButton::tickColourId, config.accentColour);
    autoToggle.setColour (juce::ToggleButton::tickDisabledColourId, dimText.withAlpha (0.5f));
    autoToggle.onClick = [this] { toggleAutoCheck(); };
    addAndMakeVisible (autoToggle);

    styleLabel (statusLabel, font (tableFontHeight), dimText);
    addAndMakeVisible (statusLabel);

    statusLink.setButtonText (tr ("Download"));
    statusLink.setColour (juce::HyperlinkButton::textColourId, config.highlightColour);
    // Stays hidden, with a short stand-by text, until showUpdateStatus gives it a version and an
    // address.
    addChildComponent (statusLink);
    watch (statusLink);
}

void VersionBadge::Panel::addSupport()
{
    // paint(), placeControls, sizeToContent and the timer all ask this flag, so the section's
    // drawing, its room and its pulse come and go together.
    hasSupport = config.supportLink.isNotEmpty();

    if (! hasSupport)
        return;

    // The default prompt is translated; a product's own prompt is shown exactly as given.
    const auto prompt = config.supportPrompt == "Like the app?" ? tr ("Like the app?") : config.supportPrompt;
    styleLabel (supportPrompt, font (prompt, 18.0f), config.titleColour);
    supportPrompt.setText (prompt, juce::dontSendNotification);

    if (prompt.isNotEmpty())
        addAndMakeVisible (supportPrompt);

    const auto fromName = config.productRow ? config.productRow->userAgentName : config.productName;
    const juce::URL target (withAboutQuery (config.supportLink, fromName, formatName));
    supportLinkButton.setButtonText (config.supportLabel);
    supportLinkButton.setURL (target);
    supportLinkButton.setFont (config.style.boldFont (18.0f), false, juce::Justification::centredLeft);
    supportLinkButton.setColour (juce::HyperlinkButton::textColourId, config.highlightColour);
    addAndMakeVisible (supportLinkButton);
    watch (supportLinkButton);

    supportGlyph.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Holds its own copy of the address, the same one the text link got, so glyph and text open
    // the same page.
    supportGlyph.onClick = [target] { openLinkThroughOpener (target); };
    // The glow reaches beyond the button: 9.35 pixels a side for a glyph of 34. Repainting 17 more
    // on each side covers it.
    supportGlyph.onStateChange = [this] { repaint (supportGlyph.getBounds().expanded (glyphSize / 2)); };
    addAndMakeVisible (supportGlyph);
    watch (supportGlyph);
}

void VersionBadge::Panel::addCloseAndDisclaimer()
{
    closeButton.setTooltip (tr ("Close"));
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] { if (onClose) onClose(); };
    // The panel draws the cross and the glyph, brighter while the pointer is over them.
    closeButton.onStateChange = [this] { repaint (closeButton.getBounds()); };
    // Added hidden; setInOverlay shows it, since the cross is wanted just when the panel lies over
    // other content.
    addChildComponent (closeButton);

    if (config.disclaimer.isNotEmpty())
    {
        styleLabel (disclaimerLabel, font (config.disclaimer, tableFontHeight), faintText, juce::Justification::topLeft);
        // Keeps the label from squeezing its letters to fit, so the text wraps as it was measured
        // in sizeToContent.
        disclaimerLabel.setMinimumHorizontalScale (1.0f);
        disclaimerLabel.setText (config.disclaimer, juce::dontSendNotification);
        addAndMakeVisible (disclaimerLabel);
    }
}

void VersionBadge::Panel::addPrivacyNote (const UpdateChecker& checker)
{
    // What a check sends, in the note and in its tooltip.
    const auto note = privacyLine (config.feedPrivacyShort, serviceShortKey);
    // Three cases: the default text with a service id becomes the service text with the host
    // filled in, the default text alone is translated, and a text of the product's own is used
    // word for word.
    const auto noteTip = [&]
    {
        if (checker.getConfig().serviceId.isNotEmpty() && config.feedPrivacyLong == defaultFeedPrivacyLong)
            return substitute (tr (serviceLongKey), { { "site", checker.queriedHost() } });

        return config.feedPrivacyLong == defaultFeedPrivacyLong ? tr (config.feedPrivacyLong) : config.feedPrivacyLong;
    }();
    styleLabel (privacyNote, font (note, tableFontHeight), noteText);
    privacyNote.setText (note, juce::dontSendNotification);
    privacyNote.setTooltip (noteTip);
    // styleLabel has switched the mouse off, and without it the tooltip would not appear. This
    // line must therefore stay after that call.
    privacyNote.setInterceptsMouseClicks (true, false);
    autoToggle.setTooltip (noteTip);
    addAndMakeVisible (privacyNote);
}

void VersionBadge::Panel::sizeToContent()
{
    // The 48 are the outer margins of 14 and the row insets of 10, on both sides. A table 600 wide
    // gives a panel of 648; anything up to 512 gives 560.
    const auto width = std::max (tableWidth + 48, narrowestWidth);

    if (config.disclaimer.isNotEmpty())
    {
        // The width the disclaimer really gets, which is the panel's width less both margins: 560
        // - 28 is 532, and tableWidth + 48 - 28 is tableWidth + 20.
        const auto wrapWidth = tableWidth + 48 > narrowestWidth ? tableWidth + 20 : 532;
        juce::AttributedString text;
        text.append (config.disclaimer, disclaimerLabel.getFont(), faintText);
        juce::TextLayout layout;
        layout.createLayout (text, (float) wrapWidth);
        // One more line than measured, plus 18 for spacing, in case the label wraps a little
        // differently from the layout.
        disclaimerHeight = (int) std::ceil (layout.getHeight() + font (tableFontHeight).getHeight()) + 18;
    }

    // Five rows add 90 to the base of 346 and make 436, or 364 without the support section; the
    // disclaimer comes on top.
    setSize (width, disclaimerHeight + rowHeight * rows.size() + baseHeight - (hasSupport ? 0 : supportHeight));
}

VersionBadge::Panel::~Panel()
{
    // The timer stops before the members it uses go away, and the buttons let go of buttonLook,
    // which is destroyed with the panel.
    stopTimer();
    checkButton.setLookAndFeel (nullptr);
    autoToggle.setLookAndFeel (nullptr);
}

juce::Font VersionBadge::Panel::ButtonLook::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // A button 26 high would give 15.6, so the cap of 15 applies. placeControls and clippedTexts
    // repeat this size and must change with it.
    return fontFor (makeFont, button.getButtonText(), juce::jmin (15.0f, (float) buttonHeight * 0.6f));
}

void VersionBadge::Panel::ButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    // The inset of 4 on both sides is the 8 that clippedTexts takes off the button's width.
    g.drawText (button.getButtonText(), button.getLocalBounds().reduced (4, 0), juce::Justification::centred, true);
}

void VersionBadge::Panel::ButtonLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // The tick box scales with the font. The text starts 10 after the box's width and stops 2
    // before the right edge; clippedTexts subtracts the same 12.
    const auto fontSize = juce::jmin (toggleFontHeight, (float) button.getHeight() * 0.75f);
    const auto tickWidth = fontSize * 1.1f;
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth, button.getToggleState(),
                 button.isEnabled(), highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (fontFor (makeFont, button.getButtonText(), fontSize));
    g.drawText (button.getButtonText(), button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                juce::Justification::centredLeft, true);
}

juce::String VersionBadge::Panel::privacyLine (const juce::String& given, const juce::String& serviceText) const
{
    auto* owner = badge.get();

    // The service text replaces the default wording alone. If the badge is gone, the text falls
    // back to the general one below.
    if (owner != nullptr && owner->getChecker().getConfig().serviceId.isNotEmpty() && given == defaultFeedPrivacyShort)
        return substitute (tr (serviceText), { { "site", owner->getChecker().queriedHost() } });

    return given == defaultFeedPrivacyShort ? tr (given) : given;
}

//==============================================================================
VersionBadge::Panel::Describe VersionBadge::Panel::parseDescribe (const juce::String& text)
{
    // Traced for "v1.4.2-5-g1a2b3c-dirty (local)": the first word ends at the space, the version
    // at its first dash, the state becomes "local+dirty" and the commit "g1a2b3c". Parts that are
    // missing stay empty.
    Describe d;
    const auto trimmed = text.trim();
    const auto first = trimmed.upToFirstOccurrenceOf (" ", false, false);
    d.version = first.upToFirstOccurrenceOf ("-", false, false);

    // Looked for in the whole text because it stands after the space, while "-dirty" has to end
    // the first word.
    if (trimmed.contains ("(local)"))
        d.state = "local";

    if (first.endsWith ("-dirty"))
        d.state = d.state.isNotEmpty() ? "local+dirty" : "dirty";

    const auto k = first.indexOf ("-g");

    // indexOf gives -1 when there is no commit. Starting one character later skips the dash and
    // keeps the "g".
    if (k > 0)
        d.commit = first.substring (k + 1).upToFirstOccurrenceOf ("-", false, false);

    return d;
}

// Keeps lower-case letters, digits and single inner dashes. Other characters, spaces included,
// vanish without leaving a dash: "My App 2 - Pro" gives "myapp2-pro" and "--A--b-" gives "a-b". A
// name with none of them gives an empty text.
juce::String VersionBadge::Panel::formatSlug (const juce::String& name)
{
    juce::String slug;

    for (auto c : name.toLowerCase())
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            if (! (c == '-' && (slug.isEmpty() || slug.endsWithChar ('-'))))
                slug << juce::String::charToString (c);

    return slug.trimCharactersAtEnd ("-");
}

// Adds where the visitor came from to a link. Empty parts are left out, so the page does not get a
// blank parameter; the platform is always sent. Parameters already in the link are kept by
// juce::URL.
juce::String VersionBadge::Panel::withAboutQuery (const juce::String& link, const juce::String& fromName, const juce::String& formatName)
{
    juce::URL url (link);
    const auto from = formatSlug (fromName);

    if (from.isNotEmpty())
        url = url.withParameter ("from", from);

    url = url.withParameter ("platform", "linux");
    juce::String format;

    // Unlike the slug, the format loses its dashes too: "Stand-alone" becomes "standalone".
    for (auto c : formatName.toLowerCase())
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            format << juce::String::charToString (c);

    if (format.isNotEmpty())
        url = url.withParameter ("format", format);

    return url.toString (true);
}

//==============================================================================
void VersionBadge::Panel::setInOverlay (bool shouldBeInOverlay)
{
    // paint() reads this flag for the card behind the content, hence the repaint.
    inOverlay = shouldBeInOverlay;
    closeButton.setVisible (inOverlay);
    repaint();
}

// Makes the panel hear the child's mouse events, so the footer can show where it leads. The
// child's own tooltip is cleared because it would repeat the address. HyperlinkButton fills its
// tooltip in setURL, so call this after setting the address, or clear the tooltip again.
void VersionBadge::Panel::watch (juce::Component& child)
{
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&child))
        client->setTooltip ({});

    child.addMouseListener (this, false);
}

// Gives the address a watched child leads to, or an empty text. The links are recognised by type
// and the rest by identity; titleHit or brandMark may be null, which matches no real child.
juce::String VersionBadge::Panel::targetOf (juce::Component* child) const
{
    if (auto* link = dynamic_cast<juce::HyperlinkButton*> (child))
        return link->getURL().toString (true);

    if (child == titleHit.get())
        return titleHit->url.toString (true);

    if (child == brandMark.get())
        return brandMark->link();

    if (child == &supportGlyph)
        return supportLinkButton.getURL().toString (true);

    return {};
}

void VersionBadge::Panel::mouseEnter (const juce::MouseEvent& e)
{
    // The panel gets its own events through this same method; they say nothing about a link.
    if (e.eventComponent == this)
        return;

    const auto text = targetOf (e.eventComponent);
    hoverComponent = e.eventComponent;

    if (text != hoverText)
    {
        hoverText = text;
        repaint (footerArea);
    }
}

void VersionBadge::Panel::mouseExit (const juce::MouseEvent& e)
{
    // When the pointer moves straight to another child, that child's enter may come first. An exit
    // from a component that is no longer the current one is ignored, so it cannot wipe the new
    // address.
    if (e.eventComponent == this || e.eventComponent != hoverComponent)
        return;

    hoverComponent = nullptr;

    if (hoverText.isNotEmpty())
    {
        hoverText.clear();
        repaint (footerArea);
    }
}

void VersionBadge::Panel::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on watched links arrive here as well and must not copy the stamp. Just the panel
    // itself and the table's rows pass.
    if (e.eventComponent != this && dynamic_cast<LibraryRow*> (e.eventComponent) == nullptr)
        return;

    if (! tableArea.contains (e.getEventRelativeTo (this).getPosition()))
        return;

    if (e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        menu.addItem (1, tr ("Copy build stamp"));
        // The menu answers later, when the panel may already be closed, so it holds a weak
        // reference. Closing the menu without a choice gives 0 and does nothing.
        menu.showMenuAsync (juce::PopupMenu::Options(), [weak = juce::WeakReference<Panel> (this)] (int chosen)
        {
            if (auto* panel = weak.get(); panel != nullptr && chosen == 1)
                panel->copyBuildStamp();
        });
        return;
    }

    copyBuildStamp();
}

void VersionBadge::Panel::copyBuildStamp()
{
    juce::SystemClipboard::copyTextToClipboard (buildStamp);
    copied = true;
    // 27 ticks at 24 a second keep the note up for about 1.1 seconds. Another click starts the
    // count again.
    copiedTicks = 27;
    repaint();
}

void VersionBadge::Panel::timerCallback()
{
    // The first test keeps the counter from going below zero, and the second fires once, on the
    // tick that reaches it.
    if (copiedTicks > 0 && --copiedTicks == 0)
    {
        copied = false;
        repaint();
    }

    // One pulse takes about 45 ticks, a little under two seconds. Wrapping at a full turn keeps
    // the angle small however long the panel stays open.
    pulseAngle = std::fmod (pulseAngle + 0.14f, juce::MathConstants<float>::twoPi);

    if (statusLink.isVisible())
    {
        // Maps the sine from -1 .. 1 to an opacity of 0.86 .. 1. The support glyph is repainted
        // along with the link, so it pulses while an update is on show.
        const auto alpha = (std::sin (pulseAngle) * 0.5f + 0.5f) * 0.14f + 0.86f;
        statusLink.setColour (juce::HyperlinkButton::textColourId, config.highlightColour.withAlpha (alpha));

        if (hasSupport)
            repaint (supportGlyph.getBounds().expanded (glyphSize / 2));
    }
}

//==============================================================================
void VersionBadge::Panel::runCheck()
{
    // Blocks a second check while one runs; handleResult turns the button on again.
    checkButton.setEnabled (false);
    auto* owner = badge.get();

    if (owner == nullptr)
        return;

    showStatus (dimText, tr (checkingKey));

    auto& checker = owner->getChecker();
    // Set before start(), so that a result cannot arrive without a receiver. The weak reference
    // covers a panel closed while the request is under way.
    checker.onResult = [weak = juce::WeakReference<Panel> (this)] (const UpdateChecker::Result& result)
    {
        if (auto* panel = weak.get())
            panel->handleResult (result);
    };

    // If the check does not start, the callback is taken out of the checker and called with an
    // empty result. The button then comes back along the same path, and the callback cannot be
    // called a second time.
    if (! checker.start())
        if (auto callback = std::exchange (checker.onResult, nullptr))
            callback ({});
}

void VersionBadge::Panel::handleResult (const UpdateChecker::Result& result)
{
    checkButton.setEnabled (true);

    if (auto* owner = badge.get())
        owner->repaint();

    // Four outcomes: up to date forgets the remembered version; a newer one is shown, with the
    // releases page when the result has no link; a failure says so; and a failure after an earlier
    // find goes on showing that find.
    if (result.ok && ! result.newer)
    {
        knownVersion.clear();
        showStatus (upToDateText, tr ("Up to date"));
    }
    else if (result.ok)
    {
        showUpdateStatus (result.latest, juce::URL (result.url.isNotEmpty() ? result.url : releasesPage));
    }
    else if (knownVersion.isEmpty())
    {
        showStatus (offlineText, tr ("Could not check (offline?)"));
    }
    else
    {
        showUpdateStatus (knownVersion, knownLink);
    }
}

// Label and link share one place, so showing one hides the other here and in showUpdateStatus.
// Layout runs again because the link's width depends on its text.
void VersionBadge::Panel::showStatus (juce::Colour colour, const juce::String& text)
{
    statusLabel.setColour (juce::Label::textColourId, colour);
    statusLabel.setFont (font (text, tableFontHeight));
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setVisible (true);
    statusLink.setVisible (false);
    resized();
}

void VersionBadge::Panel::showUpdateStatus (const juce::String& version, const juce::URL& link)
{
    statusLabel.setVisible (false);
    const auto form = versionIsRelease ? "Update available: v{version}, download" : "Latest release: v{version}, download";
    statusLink.setButtonText (substitute (tr (form), { { "version", version } }));
    auto underlined = font (statusLink.getButtonText(), tableFontHeight);
    underlined.setUnderline (true); // not withStyle, which would drop the typeface
    statusLink.setFont (underlined, false, juce::Justification::centredLeft);
    // Remembered for handleResult, which passes these same members back in after a failed check;
    // assigning them to themselves changes nothing.
    knownVersion = version;
    knownLink = link;
    statusLink.setURL (link);
    // setURL has just put the address into the tooltip, so it is cleared once more.
    statusLink.setTooltip ({});
    statusLink.setVisible (true);
    resized();
}

void VersionBadge::Panel::toggleAutoCheck()
{
    auto* owner = badge.get();

    if (owner == nullptr)
        return;

    if (auto* file = owner->getChecker().settingsFile())
    {
        file->setValue (owner->getChecker().getConfig().autoCheckKey, autoToggle.getToggleState());
        // Written to disk right away, so the choice does not wait for the panel or the program to
        // close.
        file->saveIfNeeded();
    }
}

//==============================================================================
juce::String VersionBadge::Panel::getStatusText() const { return statusLabel.isVisible() ? statusLabel.getText() : juce::String(); }
bool VersionBadge::Panel::isStatusLinkShown() const { return statusLink.isVisible(); }
juce::String VersionBadge::Panel::getStatusLinkText() const { return statusLink.getButtonText(); }
juce::String VersionBadge::Panel::getPrivacyText() const { return privacyNote.getText(); }
juce::String VersionBadge::Panel::getPlatformText() const { return platformLabel.getText(); }

// Lists the visible texts that are wider than the room they are drawn in. It repeats the fonts and
// insets of the drawing code, so a change there has to be followed here.
juce::StringArray VersionBadge::Panel::clippedTexts() const
{
    juce::StringArray clipped;

    auto check = [&clipped] (const juce::Component& c, const juce::Font& f, const juce::String& text, int room)
    {
        // Half a pixel of tolerance keeps rounding from being reported as clipping.
        if (c.isVisible() && text.isNotEmpty() && f.getStringWidthFloat (text) > (float) room + 0.5f)
            clipped.add (text);
    };

    for (const auto* label : { &statusLabel, &privacyNote, &termsLabel, &platformLabel, &supportPrompt })
        check (*label, label->getFont(), label->getText(), label->getWidth());

    check (checkButton, font (checkButton.getButtonText(), juce::jmin (15.0f, (float) checkButton.getHeight() * 0.6f)), checkButton.getButtonText(),
           checkButton.getWidth() - 8);
    const auto toggleFont = juce::jmin (ButtonLook::toggleFontHeight, (float) autoToggle.getHeight() * 0.75f);
    check (autoToggle, font (autoToggle.getButtonText(), toggleFont), autoToggle.getButtonText(), autoToggle.getWidth() - juce::roundToInt (toggleFont * 1.1f) - 12);

    check (statusLink, font (statusLink.getButtonText(), tableFontHeight), statusLink.getButtonText(), statusLink.getWidth());
    check (pageLink, font (pageLink.getButtonText(), tableFontHeight), pageLink.getButtonText(), pageLink.getWidth());
    check (supportLinkButton, config.style.boldFont (18.0f), supportLinkButton.getButtonText(), supportLinkButton.getWidth());

    return clipped;
}

//==============================================================================
juce::Font VersionBadge::Panel::titleFont (float height) const
{
    // Without a typeface of its own the title uses the panel's ordinary font.
    if (titleTypeface != nullptr)
        return juce::Font (titleTypeface).withHeight (height);

    return font (height);
}

void VersionBadge::Panel::paintDefaultEmblem (juce::Graphics& g, juce::Point<float> centre, float size) const
{
    // The emblem is drawn on a grid of 40 units: a size of 66 makes one unit 1.65 pixels, and line
    // widths scale with it.
    const auto u = size / 40.0f;
    auto circle = [&] (float diameter) { return juce::Rectangle<float> (diameter * u, diameter * u).withCentre (centre); };

    g.setColour (palette::cardWell);
    g.fillEllipse (circle (40.0f));
    g.setColour (palette::accent);
    g.drawEllipse (circle (37.0f), 2.0f * u);
    g.setColour (palette::accentSoft);
    g.drawEllipse (circle (24.0f), 1.6f * u);

    for (int i = 0; i < 4; ++i)
    {
        // One arrowhead each to the right, below, left and above. The first has its tip 10 units
        // from the centre and its arms at 14, 4 units to either side, so the arrows point inwards.
        const auto angle = (float) i * juce::MathConstants<float>::halfPi;
        const juce::Point<float> axis (std::cos (angle), std::sin (angle)), side (-axis.y, axis.x);
        const auto tip = centre + axis * (10.0f * u);

        for (const auto sign : { -1.0f, 1.0f })
            g.drawLine ({ centre + axis * (14.0f * u) + side * (4.0f * u * sign), tip }, 2.0f * u);
    }

    g.setColour (palette::highlight);
    g.fillEllipse (circle (7.0f));
}

void VersionBadge::Panel::paintSupportGlyph (juce::Graphics& g) const
{
    const auto area = supportGlyph.getBounds().toFloat();
    const auto hovered = supportGlyph.isOver();
    // The pulse runs from 0 to 1. Hovering adds 0.45, and the cap keeps the opacities below within
    // their range.
    const auto p = std::min (1.0f, std::sin (pulseAngle) * 0.5f + 0.5f + (hovered ? 0.45f : 0.0f));
    const auto size = area.getWidth();

    g.setColour (config.highlightColour.withAlpha (0.06f + 0.1f * p));
    g.fillEllipse (area.expanded (size * 0.55f * 0.5f));
    g.setColour (config.highlightColour.withAlpha (0.1f + 0.14f * p));
    g.fillEllipse (area.expanded (size * 0.22f * 0.5f));

    g.setColour (config.highlightColour.withAlpha (0.86f + 0.14f * p));
    // Pad and toes are laid out for a glyph 34 wide, where one unit is one pixel; the toes'
    // positions are offsets from the centre.
    const auto u = size / 34.0f;
    const auto c = area.getCentre();
    g.fillEllipse (juce::Rectangle<float> (14.0f * u, 12.0f * u).withCentre (c.translated (0, 5.0f * u)));

    const juce::Point<float> toes[] = { { -9.5f, -2.0f }, { -4.0f, -8.0f }, { 4.0f, -8.0f }, { 9.5f, -2.0f } };

    for (const auto& toe : toes)
        g.fillEllipse (juce::Rectangle<float> (6.0f * u, 7.5f * u).withCentre (c + toe * u));
}

void VersionBadge::Panel::paint (juce::Graphics& g)
{
    if (inOverlay)
    {
        const auto card = getLocalBounds().toFloat().reduced (1.0f);
        g.setColour (config.cardColour);
        g.fillRoundedRectangle (card, 8.0f);
        g.setColour (config.lineColour.withAlpha (0.35f));
        g.drawRoundedRectangle (card, 8.0f, 1.0f);
    }

    // The brand mark is a child that paints itself, so the panel draws emblem and name just when
    // there is none.
    if (brandMark == nullptr)
    {
        const auto centre = productEmblemArea.toFloat().getCentre();

        if (config.productEmblem)
            config.productEmblem (g, centre.x, centre.y, (float) emblemSquare);
        else
            paintDefaultEmblem (g, centre, (float) emblemSquare);

        auto colour = config.titleColour;

        if (titleHovered)
            colour = colour.brighter (0.35f);

        g.setColour (colour);
        g.setFont (titleFont (titleHeight));
        // The name runs between the two emblems and is cut with an ellipsis if it is still too
        // long at the smallest size.
        const auto textArea = headerArea.withLeft (productEmblemArea.getRight() + 10).withRight (makerEmblemArea.getX() - 6);
        g.drawText (config.productName, textArea, juce::Justification::centredLeft, true);
    }

    const auto logo = makerEmblemArea.toFloat();

    // The maker's own drawing comes first, then the style's logo at 94 percent of the square; with
    // neither the place stays empty.
    if (config.makerEmblem)
        config.makerEmblem (g, logo.getCentreX(), logo.getCentreY(), logo.getWidth());
    else if (config.style.drawLogo)
        config.style.drawLogo (g, logo.withSizeKeepingCentre (logo.getWidth() * 0.94f, logo.getHeight() * 0.94f));

    if (closeButton.isVisible())
    {
        const auto cross = closeButton.getBounds().toFloat().reduced ((float) closeButton.getWidth() * 0.3f);
        g.setColour (config.titleColour.withAlpha (closeButton.isOver() ? 1.0f : 0.55f));
        g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.6f);
        g.drawLine ({ cross.getTopRight(), cross.getBottomLeft() }, 1.6f);
    }

    const auto table = tableArea.toFloat();
    g.setColour (palette::black.withAlpha (0.22f));
    g.fillRoundedRectangle (table, 5.0f);
    g.setColour (config.lineColour.withAlpha (0.16f));

    // Lines lie between rows, so they start at the second. The 4 is the table's inner edge, as in
    // placeTableRows: three rows give lines at 22 and 40 below the top.
    for (int i = 1; i < rows.size(); ++i)
    {
        const auto y = table.getY() + 4.0f + (float) (i * rowHeight);
        g.drawHorizontalLine ((int) y, table.getX() + 6.0f, table.getRight() - 6.0f);
    }

    g.setColour (config.lineColour.withAlpha (0.28f));
    g.drawRoundedRectangle (table, 5.0f, 1.0f);

    if (hasSupport)
        paintSupportGlyph (g);

    // Drawn over the table's top right corner, so it covers whatever the first row shows there.
    if (copied)
    {
        g.setColour (upToDateText);
        g.setFont (font (tr ("copied"), tableFontHeight));
        g.drawText (tr ("copied"), tableArea.reduced (10, 4), juce::Justification::topRight, false);
    }

    if (hoverText.isNotEmpty())
    {
        g.setColour (config.titleColour.withAlpha (0.62f));
        g.setFont (font (hoverText, tableFontHeight));
        g.drawText (hoverText, footerArea, juce::Justification::centredLeft, true);
    }
}

void VersionBadge::Panel::resized()
{
    const auto width = getWidth();
    const auto inner = getLocalBounds().reduced (margin, 0);
    // The order counts: tableArea has to be set before the rows and controls that are placed by
    // it, and footerArea before the disclaimer above it.
    placeHeader();
    tableArea = { margin, headerTop + headerHeight + 8, width - 2 * margin, rowHeight * rows.size() + 8 };
    placeTableRows();
    placeControls (inner);
    footerArea = { inner.getX(), getHeight() - footerHeight - 2, inner.getWidth(), footerHeight };

    // Uses the height from sizeToContent: the text starts 4 below the top of its band and ends 4
    // above the footer.
    if (disclaimerLabel.isVisible())
        disclaimerLabel.setBounds (inner.getX(), footerArea.getY() - disclaimerHeight + 4, inner.getWidth(), disclaimerHeight - 8);
}

void VersionBadge::Panel::placeHeader()
{
    const auto width = getWidth();
    const auto closeSide = std::min (26, width - 16);
    closeButton.setBounds (width - 8 - closeSide, 8, closeSide, closeSide);

    headerArea = { margin, headerTop, width - 2 * margin, headerHeight };
    // Leaves room for the close button even while it is hidden, so the header looks the same in
    // and out of an overlay. At a width of 560 the emblem starts at 546 - 66 - 30, which is 450.
    makerEmblemArea = { headerArea.getRight() - emblemSquare - (closeSide + 4), headerTop + (headerHeight - emblemSquare) / 2,
                        emblemSquare, emblemSquare };
    productEmblemArea = { headerArea.getX(), makerEmblemArea.getY(), emblemSquare, emblemSquare };
    const auto titleRoom = makerEmblemArea.getX() - 8 - headerArea.getX();

    if (brandMark != nullptr)
    {
        int height = 77;

        // Looks for the tallest mark that fits, one pixel at a time from 77 down to 25. If even
        // that is too wide, the width is cut to the room below.
        while (height > 25 && brandMark->idealWidth (height) > titleRoom)
            --height;

        brandMark->setBounds (headerArea.getX(), headerArea.getCentreY() - height / 2, std::min (titleRoom, brandMark->idealWidth (height)), height);
    }
    else
    {
        const auto room = (float) (titleRoom - emblemSquare - 10);
        // Text width grows in step with font height, so one measurement at 36 is enough: a name
        // 400 wide in a room of 352 gets 31.68. An empty text asks for the upper limit and so does
        // not hold back the other.
        const auto atSize = [this, room] (const juce::String& text, const juce::Font& f)
        { return text.isEmpty() ? 44.64f : 36.0f * room / std::max (1.0f, f.withHeight (36.0f).getStringWidthFloat (text)); };
        // Both the name and the link's text have to fit, so the smaller size wins, kept between
        // 15.84 and 44.64.
        titleHeight = juce::jlimit (15.84f, 44.64f, std::min (atSize (config.productName, titleFont (36.0f)),
                                                              atSize (titleLink.getButtonText(), font (36.0f))));
        titleHit->setBounds (productEmblemArea.getUnion (headerArea.withLeft (productEmblemArea.getRight()).withWidth ((int) room + 10)
                                                                   .withSizeKeepingCentre ((int) room + 10, (int) titleHeight)));
    }
}

void VersionBadge::Panel::placeTableRows()
{
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows[i];
        row->setBounds (tableArea.getX() + 10, tableArea.getY() + 4 + i * rowHeight, tableArea.getWidth() - 20, rowHeight);
        // Takes the visible one of each pair, in the order of the five columns.
        juce::Component* cells[] = { &row->name, row->versionLink.isVisible() ? static_cast<juce::Component*> (&row->versionLink) : &row->version,
                                     &row->state, row->commitLink.isVisible() ? static_cast<juce::Component*> (&row->commitLink) : &row->commit,
                                     &row->time };

        for (int column = 0; column < 5; ++column)
            cells[column]->setBounds (columnX[column], 0, columnWidth[column], rowHeight);

        // Shrinks the link to its text, after its bounds are set, so a click on the empty rest of
        // the cell still copies the stamp.
        if (row->versionLink.isVisible())
            row->versionLink.changeWidthToFitText();

        if (row->commitLink.isVisible())
            row->commitLink.changeWidthToFitText();
    }
}

void VersionBadge::Panel::placeControls (juce::Rectangle<int> inner)
{
    // y walks down the panel from the table's lower edge. The steps have to agree with baseHeight,
    // which does not follow them by itself.
    auto y = tableArea.getBottom() + 6;
    // A page link that is not shown has width 0, and the terms then take nearly the whole line.
    const auto pageWidth = pageLink.isVisible() ? textWidth (font (pageLink.getButtonText(), tableFontHeight), pageLink.getButtonText()) + 4 : 0;
    termsLabel.setBounds (inner.getX(), y, inner.getWidth() - pageWidth - 8, rowHeight);
    pageLink.setBounds (inner.getRight() - pageWidth, y, pageWidth, rowHeight);
    y += rowHeight;
    platformLabel.setBounds (inner.getX(), y, inner.getWidth(), rowHeight);
    y += rowHeight + 10;

    // Measured at 15, the size ButtonLook picks for a button 26 high, with 14 to spare on each
    // side.
    const auto checkWidth = textWidth (font (checkButton.getButtonText(), 15.0f), checkButton.getButtonText()) + 28;
    checkButton.setBounds (inner.getX(), y, checkWidth, 26);
    // A long translation is limited to the space left beside the check button, so the toggle
    // cannot pass the right margin.
    const auto toggleWidth = std::min (inner.getRight() - checkButton.getRight() - 14, textWidth (font (autoToggle.getButtonText(), ButtonLook::toggleFontHeight), autoToggle.getButtonText()) + 34);
    autoToggle.setBounds (checkButton.getRight() + 14, y + 1, toggleWidth, 24);
    y += 32;

    // Both get the same place, since just one of them is visible at a time.
    statusLabel.setBounds (inner.getX(), y, inner.getWidth(), 20);
    statusLink.setBounds (inner.getX(), y, inner.getWidth(), 20);
    statusLink.changeWidthToFitText();
    y += 22;
    privacyNote.setBounds (inner.getX(), y, inner.getWidth(), rowHeight);
    y += rowHeight + 4;

    if (hasSupport)
    {
        const auto section = juce::Rectangle<int> (inner.getX(), y, inner.getWidth(), supportHeight);
        // The glyph stays 10 from the left edge of its section, and the texts keep 22 from it,
        // clear of its glow of 9.35.
        supportGlyph.setBounds (section.getX() + 10, section.getCentreY() - glyphSize / 2, glyphSize, glyphSize);
        const auto textX = supportGlyph.getRight() + 22;
        supportPrompt.setBounds (textX, section.getY() + 10, section.getRight() - textX, 24);
        supportLinkButton.setBounds (textX, section.getY() + 36, section.getRight() - textX, 26);
        supportLinkButton.changeWidthToFitText();
        y += supportHeight;
    }
}
} // namespace quorvane::appkit
