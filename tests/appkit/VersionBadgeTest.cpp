/*
 * Checks the version texts, the badge with its update dot, the about overlay and panel, and the
 * link launcher without opening a window or a browser. Most tests build a BadgeFixture, which ties
 * a scripted update checker to a badge inside a plain parent component. They then call the badge's
 * or panel's handlers directly and read back texts, bounds and pixels. Clicks, dismissals and
 * check results arrive through the message loop, so a test has to run that loop before it looks at
 * the outcome. The stored newest version in the checker's settings is the state that badge, panel
 * and checker share.
 */
#include "appkit/LinkLauncher.h"
#include "appkit/Translations.h"
#include "appkit/UpdateCheckerFakes.h"
#include "appkit/VersionBadge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quorvane::appkit::test
{
namespace
{
TEST (VersionTexts, VersionLabel)
{
    // A capital V turns into the small one instead of being doubled, surrounding spaces go before
    // the prefix is added, and a text that does not start like a number, such as beta, gets no
    // prefix.
    const std::pair<const char*, const char*> cases[] = {
        { "1.4.0", "v1.4.0" }, { "v1.4.0", "v1.4.0" }, { "V1.4.0", "v1.4.0" }, { "beta", "beta" }, { "", "" }, { " 2.0 ", "v2.0" },
    };

    for (const auto& [text, label] : cases)
        EXPECT_EQ (versionLabel (text), label) << text;
}

TEST (VersionTexts, CoreVersionLabel)
{
    // The suffix is cut only behind a full three-part number: 1.4.0-rc1+abc becomes v1.4.0, while
    // 1.4-rc1 has two parts and keeps its suffix. A seven-digit first part is not taken as a
    // version core either, so that text stays whole behind its v.
    const std::pair<const char*, const char*> cases[] = {
        { "1.4.0-rc1+abc", "v1.4.0" }, { "1.4-rc1", "v1.4-rc1" }, { "1234567.0.0-x", "v1234567.0.0-x" },
        { "1.2.0+build", "v1.2.0" },   { "1.2.0", "v1.2.0" },     { "beta", "beta" },
    };

    for (const auto& [text, label] : cases)
        EXPECT_EQ (coreVersionLabel (text), label) << text;
}

/** Sets the process's time zone while it lives (POSIX rule strings need no zone database). */
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone (const char* zone)
    {
        // Copied into a string before setenv runs, because the pointer from getenv may no longer
        // be valid once the variable changes.
        if (const auto* old = std::getenv ("TZ"))
            previous = old;

        setenv ("TZ", zone, 1);
        // Makes the C library read the variable again; the local time conversion may otherwise go
        // on using the earlier zone.
        tzset();
    }

    ~ScopedTimeZone()
    {
        // An empty string here means there was nothing to restore, so the variable is removed
        // rather than left behind as an empty value.
        if (previous.empty())
            unsetenv ("TZ");
        else
            setenv ("TZ", previous.c_str(), 1);

        tzset();
    }

private:
    // Value of TZ from before the constructor ran; stays empty if the variable was not set.
    std::string previous;
};

TEST (VersionTexts, BuildTimeText)
{
    // The number holds the UTC digits yyyymmddhhmmss. Whatever is not a real date and time comes
    // back as its plain digits: 29 February exists in 2024 and 2000 but not in 2023 or 2100, and
    // month 13, day 0, hour 24, minute 60, second 60 and a 13-digit number are refused too.
    const struct
    {
        // POSIX counts the offset westwards, so the sign is the reverse of the one shown: XST-1 is
        // UTC+1, and 23:30 on 31 December 2024 becomes 00:30 on 1 January 2025.
        const char* zone;
        int64_t time;
        const char* text;
    } cases[] = {
        { "UTC0", 20240229123456, "2024-02-29 12:34 (UTC)" },
        { "UTC0", 20230229123456, "20230229123456" },
        { "UTC0", 21000229000000, "21000229000000" },
        { "UTC0", 20000229000000, "2000-02-29 00:00 (UTC)" },
        { "UTC0", 20241301000000, "20241301000000" },
        { "UTC0", 20240100000000, "20240100000000" },
        { "UTC0", 20240101240000, "20240101240000" },
        { "UTC0", 20240101006000, "20240101006000" },
        { "UTC0", 20240101000060, "20240101000060" },
        { "UTC0", 2024010100000, "2024010100000" },
        { "UTC0", -1, "-1" },
        { "XST-1", 20241231233000, "2025-01-01 00:30 (UTC+1)" },
        { "XST+3:30", 20240601120000, "2024-06-01 08:30 (UTC-3:30)" },
        { "XST-5:45", 20240601000000, "2024-06-01 05:45 (UTC+5:45)" },
    };

    for (const auto& c : cases)
    {
        // Lives for one round only, so each case starts from the process's own zone again.
        const ScopedTimeZone zone (c.zone);
        EXPECT_EQ (buildTimeText (c.time), c.text) << c.time << " in " << c.zone;
    }
}

//==============================================================================
/** A badge that records its call-outs instead of putting them on the desktop. */
class TestBadge : public VersionBadge
{
public:
    using VersionBadge::VersionBadge;

    // Number of times the badge asked for a call-out, whether for a click or for an about panel
    // without a parent.
    int callouts = 0;
    juce::Rectangle<int> lastTarget;

protected:
    // The panel is owned by the unnamed parameter and so dies with the call; only the count and
    // the target area remain for the test.
    void launchCallout (std::unique_ptr<Panel>, juce::Rectangle<int> target, juce::Component*) override
    {
        ++callouts;
        lastTarget = target;
    }
};

// Fills in each section the panel lays out, so that a test can clear one field and see what
// disappears. The product name is not set here, which leaves the badge to take it from the product
// row.
VersionBadge::Config testConfig()
{
    VersionBadge::Config config;
    config.productRow = ProductRowView { "Velmora", "Sorrelwick's Amp", "sorrelwick-amp", "https://velmora.example/amps/sorrelwick-amp",
                                         "velmora-sorrelwick-amp", "sorrelwick-amp", "", 7 };
    // Carries a query that the visible page address lacks, which lets the tests tell the link that
    // is opened from the text that is shown.
    config.productPageLink = "https://velmora.example/amps/sorrelwick-amp/?utm_source=sorrelwick-amp&utm_medium=plugin";
    config.buildCommit = "abc1234";
    // Noon UTC keeps the local date at 2026-01-01 for offsets from UTC-12 up to just below UTC+12,
    // so the build stamp test can expect that date without setting a zone.
    config.buildTime = 20260101120000;
    config.os = "Linux";
    config.arch = "x86_64";
    config.terms = "Freeware";
    // One row for each form of version: a plain number with a state of its own, a describe text
    // that has to be split into version, state and commit, and no version at all.
    config.libraries = { { "JUCE", "7.0.5", "juce-framework/JUCE", "", "pin" },
                         { "cabir", "v0.3.1-2-g0123abc-dirty (local)", "velmora/cabir", "", "" },
                         { "trov", "", "velmora/trov", "", "" } };
    config.supportPrompt = "Like the app?";
    config.supportLabel = "Support Velmora";
    config.supportLink = "https://velmora.example/support?utm_source=sorrelwick-amp&utm_medium=plugin";
    config.disclaimer = "Names of other makers only identify the captured hardware.";
    return config;
}

// Builds a single click without a drag, to be passed straight to a handler. The position is
// relative to the component and serves as the mouse-down position too, so no real pointer has to
// move.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0, 0, 0, 0, &component, &component,
             juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false };
}

// Holds a checker, a parent and a badge that is already a child of that parent. The parent is
// never put on the desktop, so the badge's position in it is also the target area a call-out
// reports.
struct BadgeFixture
{
    // The adjust function reaches the checker's configuration before the checker exists, and the
    // badge is then built on that finished checker. An empty function leaves the defaults, which
    // run version 1.0.0.
    explicit BadgeFixture (CheckerFixture::Adjust adjust = {}, VersionBadge::Config config = testConfig())
        : checks (std::move (adjust)), badge (checks.checker(), std::move (config), "VST3")
    {
        badge.setSize (90, 34);
        parent.setSize (1000, 640);
        parent.addAndMakeVisible (badge);
    }

    // Paints the badge into an image at scale 1, so one component unit is one pixel and the
    // rounded point can be used as an index.
    juce::Colour pixelAt (juce::Point<float> p)
    {
        const auto image = badge.createComponentSnapshot (badge.getLocalBounds(), true, 1.0f);
        return image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
    }

    // The order of the members matters: the badge is built from the checker, so the checker comes
    // first. Destruction runs backwards, so the badge goes before the parent that shows it and the
    // checker it uses.
    CheckerFixture checks;
    juce::Component parent;
    TestBadge badge;
};

TEST (VersionBadge, ShowsTheDotOnlyForAStoredNewerRelease)
{
    // The running version is 1.0.0. Nothing stored, the same version, an older one and the
    // pre-release 1.0.0-rc all leave the dot off. 1.1.0 turns it on, but only when there is a
    // settings file to read it from.
    const struct
    {
        const char* stored;
        bool withFile, dot;
    } cases[] = { { "", true, false }, { "1.0.0", true, false }, { "0.9.0", true, false }, { "1.0.0-rc", true, false },
                  { "1.1.0", true, true }, { "1.1.0", false, false } };

    for (const auto& c : cases)
    {
        // Without a file the settings function returns null, and the badge and newerReleaseSeen
        // have to cope with that.
        BadgeFixture f (c.withFile ? CheckerFixture::Adjust() : [] (UpdateChecker::Config& config) { config.settings = [] { return nullptr; }; });

        // Written after the badge was built, so the dot has to follow the settings as they are at
        // painting time.
        if (c.withFile)
            f.checks.settings().setValue ("updateLastSeenLatest", c.stored);

        EXPECT_EQ (newerReleaseSeen (f.checks.checker()), c.dot) << c.stored;
        const auto dot = f.badge.dotBounds();
        EXPECT_GT (dot.getX(), 10.0f);
        // Compares the painted pixel rather than a flag: its centre has the highlight colour
        // exactly when the dot is due.
        EXPECT_EQ (f.pixelAt (dot.getCentre()) == f.badge.getConfig().highlightColour, c.dot) << c.stored;
    }
}

TEST (VersionBadge, TakesItsNameFromTheRowAndSaysWhatRuns)
{
    BadgeFixture f;
    // The row's name has a straight apostrophe, the badge's has the typographic one, written here
    // as its three UTF-8 bytes.
    EXPECT_EQ (f.badge.getConfig().productName, juce::String (juce::CharPointer_UTF8 ("Sorrelwick\xe2\x80\x99s Amp")));
    EXPECT_EQ (f.badge.getTooltip(), juce::String (juce::CharPointer_UTF8 ("Sorrelwick\xe2\x80\x99s Amp v1.0.0 (VST3). Click for updates")));

    // Has to be alive before the second badge is built, as that badge's tooltip is expected in
    // German.
    const ScopedLanguage german ("de");
    TestBadge translated (f.checks.checker(), testConfig(), "CLAP");
    EXPECT_TRUE (translated.getTooltip().endsWith ("(CLAP). Klicken für Updates"));
}

TEST (VersionBadge, OpensTheCallOutOnlyForAReleaseInside)
{
    BadgeFixture f;
    f.badge.setTopLeftPosition (700, 20);
    f.badge.mouseUp (mouseAt (f.badge, { 10, 10 }));
    EXPECT_EQ (f.badge.callouts, 1);
    EXPECT_EQ (f.badge.lastTarget, juce::Rectangle<int> (700, 20, 90, 34));

    // Releases outside the 90 by 34 badge, once to the right and once above. A press that is
    // dragged off the badge before release opens nothing, so the count stays at 1.
    f.badge.mouseUp (mouseAt (f.badge, { 200, 10 }));
    f.badge.mouseUp (mouseAt (f.badge, { 10, -4 }));
    EXPECT_EQ (f.badge.callouts, 1);

    // Without a window of its own the about panel comes as a call-out too.
    TestBadge alone (f.checks.checker(), testConfig(), "Standalone");
    // With no parent to cover, showAbout makes no overlay and goes through launchCallout instead,
    // which is why the count rises.
    alone.showAbout (nullptr, VersionBadge::Page::about);
    EXPECT_EQ (alone.callouts, 1);
    EXPECT_EQ (alone.getOverlay(), nullptr);
}

//==============================================================================
TEST (AboutOverlay, CoversItsParentAndKeepsThePanelCentred)
{
    BadgeFixture f;
    f.badge.showAbout (&f.parent, VersionBadge::Page::about);
    // A second request while the overlay is open must not stack another one; the loop below counts
    // the overlays among the parent's children.
    f.badge.showAbout (&f.parent, VersionBadge::Page::about);
    auto* overlay = f.badge.getOverlay();
    ASSERT_NE (overlay, nullptr);

    int overlays = 0;

    for (auto* child : f.parent.getChildren())
        overlays += dynamic_cast<VersionBadge::AboutOverlay*> (child) != nullptr ? 1 : 0;

    EXPECT_EQ (overlays, 1);
    // JUCE paints children in list order, so the last child lies on top of everything else in the
    // parent.
    EXPECT_EQ (f.parent.getChildren().getLast(), overlay);
    EXPECT_EQ (overlay->getBounds(), f.parent.getLocalBounds());
    EXPECT_TRUE (overlay->getPanel().getCloseButton().isVisible());
    EXPECT_EQ (overlay->getPanel().getCloseButton().getTooltip(), "Close");

    // Only the parent is resized here. The overlay has to notice that by itself and centre its
    // panel anew.
    f.parent.setSize (1400, 900);
    EXPECT_EQ (overlay->getBounds(), f.parent.getLocalBounds());
    EXPECT_EQ (overlay->getPanel().getBounds().getCentre(), overlay->getLocalBounds().getCentre());
}

TEST (AboutOverlay, DismissRules)
{
    // Ways to act on an open overlay. A click on the veil, a bare Escape and the close button
    // dismiss it; a click on the panel, another key, or Escape with Shift or Ctrl does not.
    enum Action { veilClick, panelClick, escape, shiftEscape, ctrlEscape, otherKey, closeButton };
    const struct
    {
        Action action;
        // The first flag is what keyPressed returned, so it stays false for the mouse actions. A
        // key that does not dismiss must return false, which leaves it to other handlers.
        bool consumed, dismissed;
    } cases[] = { { veilClick, false, true }, { panelClick, false, false }, { escape, true, true }, { shiftEscape, false, false },
                  { ctrlEscape, false, false }, { otherKey, false, false }, { closeButton, false, true } };

    for (const auto& c : cases)
    {
        BadgeFixture f;
        f.badge.showAbout (&f.parent, VersionBadge::Page::about);
        auto* overlay = f.badge.getOverlay();
        ASSERT_NE (overlay, nullptr);
        auto& panel = overlay->getPanel();
        bool consumed = false;

        switch (c.action)
        {
            case veilClick: overlay->mouseDown (mouseAt (*overlay, { 3, 3 })); break;
            // A spot 40 units above the panel's lower edge. The click must stay with the panel and
            // not count as one on the veil.
            case panelClick: panel.mouseDown (mouseAt (panel, { 300, (float) panel.getHeight() - 40 })); break;
            case escape: consumed = overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case shiftEscape: consumed = overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)); break;
            case ctrlEscape: consumed = overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)); break;
            case otherKey: consumed = overlay->keyPressed (juce::KeyPress ('a')); break;
            // triggerClick only posts the click, so this case also takes effect once the message
            // loop runs.
            case closeButton: panel.getCloseButton().triggerClick(); break;
        }

        EXPECT_EQ (consumed, c.consumed) << c.action;
        // The dismissal is posted: the overlay is still there inside its own handler.
        EXPECT_EQ (f.badge.getOverlay(), overlay);
        CheckerFixture::runFor (30);
        EXPECT_EQ (f.badge.getOverlay() == nullptr, c.dismissed) << c.action;
        // The badge is itself a child of the parent, so 1 means the overlay is gone and 2 means it
        // is still there.
        EXPECT_EQ (f.parent.getNumChildComponents(), c.dismissed ? 1 : 2);
    }
}

TEST (AboutOverlay, GoesWithItsBadge)
{
    CheckerFixture checks;
    juce::Component parent;
    parent.setSize (900, 700);
    auto badge = std::make_unique<TestBadge> (checks.checker(), testConfig(), "VST3");
    badge->showAbout (&parent, VersionBadge::Page::about);
    // Posts a dismissal and then destroys the badge before the message loop can deliver it.
    badge->getOverlay()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    badge.reset();
    // The overlay has to leave the parent together with the badge, not at some later message.
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    CheckerFixture::runFor (30); // the posted dismissal finds no badge

    // The covered component may go first.
    auto covered = std::make_unique<juce::Component>();
    covered->setSize (900, 700);
    TestBadge last (checks.checker(), testConfig(), "VST3");
    last.showAbout (covered.get(), VersionBadge::Page::about);
    // Reset by hand because locals die in reverse order: the badge would otherwise go first. This
    // way it is destroyed at the end of the test, after the component its overlay covered.
    covered.reset();
}

//==============================================================================
TEST (AboutPanel, ParseDescribe)
{
    // A describe text is a tag, a commit count, a g-prefixed hash and optional marks.
    // v1.2.0-2-gabc123-dirty (local) gives version v1.2.0, state local+dirty and commit gabc123;
    // the count 2 is dropped. A text with no tag before the hash gives nothing, not even the
    // commit.
    const struct
    {
        const char *text, *version, *state, *commit;
    } cases[] = {
        { "v1.2.0", "v1.2.0", "", "" },
        { "v1.2.0-2-gabc123", "v1.2.0", "", "gabc123" },
        { "v1.2.0-2-gabc123-dirty", "v1.2.0", "dirty", "gabc123" },
        { "v1.2.0-2-gabc123-dirty (local)", "v1.2.0", "local+dirty", "gabc123" },
        { " v1.2.0 (local) ", "v1.2.0", "local", "" },
        { "-gabc", "", "", "" },
        { "", "", "", "" },
    };

    for (const auto& c : cases)
    {
        const auto d = VersionBadge::Panel::parseDescribe (c.text);
        EXPECT_EQ (d.version, c.version) << c.text;
        EXPECT_EQ (d.state, c.state) << c.text;
        EXPECT_EQ (d.commit, c.commit) << c.text;
    }
}

TEST (AboutPanel, QueryAndSlug)
{
    // Spaces vanish without leaving a dash, runs of dashes shrink to one, and dashes at either end
    // are cut.
    EXPECT_EQ (VersionBadge::Panel::formatSlug ("--Sorrelwick  Amp--x-"), "sorrelwickamp-x");
    EXPECT_EQ (VersionBadge::Panel::formatSlug ("sorrelwick--amp-"), "sorrelwick-amp");
    // The link already has a query, so the new parts follow with an ampersand; the bare link below
    // starts one with a question mark. Empty product or format names leave their part out
    // altogether. The platform in the expected texts is the one of a Linux build.
    EXPECT_EQ (VersionBadge::Panel::withAboutQuery ("https://velmora.example/support?utm_source=a", "Sorrelwick-Amp", "VST 3"),
               "https://velmora.example/support?utm_source=a&from=sorrelwick-amp&platform=linux&format=vst3");
    EXPECT_EQ (VersionBadge::Panel::withAboutQuery ("https://velmora.example/s", "", ""), "https://velmora.example/s?platform=linux");
}

TEST (AboutPanel, BuildStampAndTable)
{
    BadgeFixture f;
    const auto panel = f.badge.makePanel();
    const auto stamp = juce::StringArray::fromLines (panel->getBuildStamp());

    // One line for the product, three for the libraries, then the terms, the platform and the page
    // address.
    ASSERT_EQ (stamp.size(), 7);
    // Rebuilds a table line with columns of 18, 8, 13 and 10 characters. The padding counts
    // characters, not bytes, so the three-byte apostrophe takes up one place.
    auto columns = [] (const char* name, const char* version, const char* state, const char* commit)
    {
        return juce::String (juce::CharPointer_UTF8 (name)).paddedRight (' ', 18) + juce::String (version).paddedRight (' ', 8)
             + juce::String (state).paddedRight (' ', 13) + juce::String (commit).paddedRight (' ', 10);
    };
    // The commit from the configuration gets a g in front, like the hashes in describe texts. The
    // time of day depends on the local zone and is not compared.
    EXPECT_TRUE (stamp[0].startsWith (columns ("Sorrelwick\xe2\x80\x99s Amp", "v1.0.0", "", "gabc1234") + "2026-01-01 ")) << stamp[0];
    // Lines end at their last filled column, hence the trimmed padding; a library with a name only
    // is just that name.
    EXPECT_EQ (stamp[1], columns ("JUCE", "7.0.5", "pin", "").trimEnd());
    EXPECT_EQ (stamp[2], columns ("cabir", "v0.3.1", "local+dirty", "g0123abc").trimEnd());
    EXPECT_EQ (stamp[3], "trov");
    EXPECT_EQ (stamp[4], "Freeware");
    EXPECT_EQ (stamp[5], juce::String (juce::CharPointer_UTF8 ("VST3 \xc2\xb7 Linux x86_64")));
    EXPECT_EQ (stamp[6], "https://velmora.example/amps/sorrelwick-amp");
    EXPECT_EQ (panel->getPlatformText(), stamp[5]);
    // Four rows of 18 plus 8 make a table 80 high.
    EXPECT_EQ (panel->getTableBounds().getHeight(), 4 * 18 + 8);
}

TEST (AboutPanel, HeightFollowsRowsSupportAndDisclaimer)
{
    BadgeFixture f;
    const auto full = f.badge.makePanel();
    auto config = testConfig();
    // Clearing the link alone removes the whole support block of 72, even though its prompt and
    // label are still set.
    config.supportLink.clear();
    TestBadge noSupport (f.checks.checker(), config, "VST3");
    EXPECT_EQ (full->getHeight() - noSupport.makePanel()->getHeight(), 72);

    config.disclaimer.clear();
    config.libraries.pop_back();
    TestBadge bare (f.checks.checker(), config, "VST3");
    const auto barePanel = bare.makePanel();
    // The product and the two remaining libraries make three rows: 54 + 346 - 72 = 328, with
    // neither support block nor disclaimer.
    EXPECT_EQ (barePanel->getHeight(), 18 * 3 + 346 - 72);
    EXPECT_GE (barePanel->getWidth(), 560);
}

TEST (AboutPanel, TheFooterShowsTheHoveredLink)
{
    BadgeFixture f;
    auto panel = f.badge.makePanel();
    juce::HyperlinkButton* page = nullptr;

    // Picks the product page link by its text, the only thing here that tells it from the panel's
    // other link buttons.
    for (auto* child : panel->getChildren())
        if (auto* link = dynamic_cast<juce::HyperlinkButton*> (child); link != nullptr && link->getButtonText().startsWith ("https://"))
            page = link;

    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getButtonText(), "https://velmora.example/amps/sorrelwick-amp");
    EXPECT_TRUE (page->getTooltip().isEmpty());

    // The event goes to the panel but names the link as its component, just as a mouse listener
    // receives the events of a child. The footer then shows the full target with its query, which
    // the button's own text leaves out.
    panel->mouseEnter (mouseAt (*page, { 2, 2 }));
    EXPECT_EQ (panel->getHoverText(), testConfig().productPageLink);
    panel->mouseExit (mouseAt (*page, { 2, 2 }));
    EXPECT_TRUE (panel->getHoverText().isEmpty());
}

TEST (AboutPanel, PrivacyLineNamesTheHostAsked)
{
    {
        BadgeFixture f;
        EXPECT_EQ (f.badge.makePanel()->getPrivacyText(), "Asks velmora.example for the latest release.");
        // The privacy text is fetched when a panel is built, so the panel made after this switch
        // is the one expected in German.
        const ScopedLanguage german ("de");
        EXPECT_EQ (f.badge.makePanel()->getPrivacyText(), "Fragt velmora.example nach der neuesten Version.");
    }
    {
        BadgeFixture feed ([] (UpdateChecker::Config& config)
        {
            // With no service to ask but a repository set, the panel falls back to the general
            // feed text instead of naming a host.
            config.serviceId.clear();
            config.repository = "velmora/amp";
        });
        EXPECT_EQ (feed.badge.makePanel()->getPrivacyText(), VersionBadge::defaultFeedPrivacyShort);
    }
    {
        auto config = testConfig();
        // A text given in the configuration wins even here, where the checker asks the service and
        // the host could be named.
        config.feedPrivacyShort = "Our own words.";
        CheckerFixture checks;
        TestBadge badge (checks.checker(), config, "VST3");
        EXPECT_EQ (badge.makePanel()->getPrivacyText(), "Our own words.");
    }
}

TEST (AboutPanel, CheckStatesFollowTheResults)
{
    const std::string upToDate = R"({"schema":1,"latest":"1.0.0","outdated":false})";
    const std::string newer = R"({"schema":1,"latest":"1.3.0","outdated":true,"url":"https://velmora.example/d"})";

    BadgeFixture f;
    auto panel = f.badge.makePanel();
    // runCheck disables the button and sets the text before it returns; the result comes later
    // through the message loop. The button being enabled again is the sign that the result is on
    // show.
    auto pressAndWait = [&]
    {
        panel->runCheck();
        EXPECT_FALSE (panel->getCheckButton().isEnabled());
        EXPECT_EQ (panel->getStatusText(), "Checking for updates");
        CheckerFixture::runUntil ([&] { return panel->getCheckButton().isEnabled(); });
    };

    f.checks.server->script = { true, 200, { upToDate } };
    pressAndWait();
    EXPECT_EQ (panel->getStatusText(), "Up to date");
    EXPECT_FALSE (panel->isStatusLinkShown());

    // No newer version is known at this point, so the failure itself is shown. After the newer
    // version was found, a failed check must leave the link alone.
    f.checks.server->script = { false, 0, {} };
    pressAndWait();
    EXPECT_EQ (panel->getStatusText(), "Could not check (offline?)");

    f.checks.server->script = { true, 200, { newer } };
    pressAndWait();
    EXPECT_TRUE (panel->isStatusLinkShown());
    EXPECT_EQ (panel->getStatusLinkText(), "Update available: v1.3.0, download");
    EXPECT_TRUE (newerReleaseSeen (f.checks.checker()));

    // Offline later: the newer version stays on show.
    f.checks.server->script = { true, 503, {} };
    pressAndWait();
    EXPECT_TRUE (panel->isStatusLinkShown());
    EXPECT_EQ (panel->getStatusLinkText(), "Update available: v1.3.0, download");

    // A new panel shows the stored newer version at once.
    EXPECT_TRUE (f.badge.makePanel()->isStatusLinkShown());
}

TEST (AboutPanel, APreReleaseShowsTheLatestReleaseForm)
{
    // The pre-release is older than the stored 1.2.0, yet both read v1.2.0 in short form, so the
    // link speaks of the latest release rather than of an update.
    BadgeFixture f ([] (UpdateChecker::Config& config) { config.runningVersion = "1.2.0-beta"; });
    f.checks.settings().setValue ("updateLastSeenLatest", "1.2.0");
    const auto panel = f.badge.makePanel();
    // The name has 16 characters and its column 18, which gives the two spaces before the version.
    EXPECT_TRUE (panel->getBuildStamp().startsWith (juce::String (juce::CharPointer_UTF8 ("Sorrelwick\xe2\x80\x99s Amp  v1.2.0 "))));
    EXPECT_EQ (panel->getStatusLinkText(), "Latest release: v1.2.0, download");
}

TEST (AboutPanel, AutoToggleWritesTheSetting)
{
    BadgeFixture f;
    auto panel = f.badge.makePanel();
    EXPECT_TRUE (panel->getAutoToggle().getToggleState());
    panel->getAutoToggle().triggerClick();
    CheckerFixture::runFor (5);
    // The fallback is true, so a key that was never written fails the test just as a wrong value
    // would.
    EXPECT_FALSE (f.checks.reloadedSettings()->getBoolValue ("updateAutoCheck", true));

    // With no settings file the toggle shows off, and clicking it must do no harm although there
    // is nowhere to write.
    BadgeFixture none ([] (UpdateChecker::Config& config) { config.settings = [] { return nullptr; }; });
    auto withoutFile = none.badge.makePanel();
    EXPECT_FALSE (withoutFile->getAutoToggle().getToggleState());
    withoutFile->getAutoToggle().triggerClick();
    CheckerFixture::runFor (5);
}

TEST (AboutPanel, ChecksOutlivedByThePanelDeliverNowhere)
{
    BadgeFixture f;
    f.checks.server->script = { true, 200, { R"({"schema":1,"latest":"1.0.0","outdated":false})" }, true, 50 };
    auto panel = f.badge.makePanel();
    panel->getCheckButton().triggerClick();
    CheckerFixture::runFor (5);
    // The panel goes while its check is still running, so the result must not reach it.
    panel.reset();
    // Waits for the check to end before the fixture and its fake server are destroyed.
    CheckerFixture::runUntil ([&] { return ! f.checks.checker().isChecking(); });
}

TEST (AboutPanel, EveryTextFitsInEveryLanguage)
{
    for (const auto& row : translationTable())
    {
        const ScopedLanguage language (row.language);
        BadgeFixture f;
        auto panel = f.badge.makePanel();
        panel->resized();
        EXPECT_TRUE (panel->clippedTexts().isEmpty()) << row.language << ": " << panel->clippedTexts().joinIntoString (" | ");

        // A version of three two-digit parts makes the update link wide, which is the harder case
        // for the layout.
        panel->showUpdateStatus ("10.10.10", juce::URL ("https://velmora.example/d"));
        EXPECT_TRUE (panel->clippedTexts().isEmpty()) << row.language << ": " << panel->clippedTexts().joinIntoString (" | ");

        f.checks.server->script = { false, 0, {} };
        // With no newer version stored, the failed check shows the failure text rather than the
        // link, so that text is measured as well.
        f.checks.settings().removeValue ("updateLastSeenLatest");
        auto fresh = f.badge.makePanel();
        fresh->getCheckButton().triggerClick();
        CheckerFixture::runUntil ([&] { return fresh->getCheckButton().isEnabled(); });
        EXPECT_TRUE (fresh->clippedTexts().isEmpty()) << row.language << ": " << fresh->clippedTexts().joinIntoString (" | ");
    }
}

TEST (LinkLauncher, OpensOnlyPlainHttpsLinks)
{
    // Only https with a proper host passes. Quotes, spaces, backticks and dollar signs are refused
    // anywhere in the link, and so is a host that starts with a dash, which is no valid host name.
    const std::pair<const char*, bool> cases[] = {
        { "https://velmora.example/amps?utm_source=a&utm_medium=b", true },
        { "http://velmora.example", false },
        { "file:///usr/bin/xterm", false },
        { "https://", false },
        { "https://velmora.example/\"; rm -rf ~", false },
        { "https://velmora.example/$(id)", false },
        { "https://velmora.example/`id`", false },
        { "https://-x.example", false },
        { "/usr/bin/xterm", false },
        { "", false },
    };

    for (const auto& [link, openable] : cases)
        EXPECT_EQ (isOpenableLink (link), openable) << link;

    // A refused link never reaches xdg-open.
    EXPECT_FALSE (openLink (juce::URL ("http://velmora.example")));
}
} // namespace
} // namespace quorvane::appkit::test
