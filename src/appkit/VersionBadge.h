#pragma once

#include "appkit/BadgeConfig.h"
#include "appkit/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane::appkit
{
namespace chrome
{
class BrandMark;
}

/** The running version, the format and a dot for a newer release, two
    lines on the amp face; a click opens the about panel. */
class VersionBadge : public juce::Component, public juce::SettableTooltipClient
{
public:
    using EmblemPainter = appkit::EmblemPainter;
    using Library = BadgeLibrary;
    using Config = BadgeConfig;

    static constexpr const char* defaultFeedPrivacyShort = BadgeConfig::defaultFeedPrivacyShort;
    static constexpr const char* defaultFeedPrivacyLong = BadgeConfig::defaultFeedPrivacyLong;
    static constexpr const char* codeHostingBase = "https://github.com";

    enum class Page { about = 0 };

    class Panel;
    class AboutOverlay;

    VersionBadge (UpdateChecker&, Config, juce::String formatName);
    ~VersionBadge() override;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Opens the about panel centred over a parent in a dimming overlay; over
        the badge's own window for a null parent; as a call-out without one. */
    void showAbout (juce::Component* parent, Page page);

    UpdateChecker& getChecker() const noexcept { return checker; }
    const Config& getConfig() const noexcept { return config; }
    const juce::String& getFormatName() const noexcept { return formatName; }
    void setTitleTypeface (juce::Typeface::Ptr typeface) { titleTypeface = std::move (typeface); }

    /** The open overlay, or null. */
    AboutOverlay* getOverlay() const noexcept { return overlay.get(); }
    std::unique_ptr<Panel> makePanel() const;

    /** The badge's two-line layout: where each line and the dot go. */
    juce::Rectangle<float> dotBounds() const;

protected:
    /** Shows a panel in a call-out box pointing at an area of the top-level component (or of the screen without one). */
    virtual void launchCallout (std::unique_ptr<Panel>, juce::Rectangle<int> target, juce::Component* topLevel);

private:
    void showAboutCallout (Page page);
    void closeOverlay();

    UpdateChecker& checker;
    Config config;
    juce::String formatName;
    juce::Typeface::Ptr titleTypeface;
    std::unique_ptr<AboutOverlay> overlay;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VersionBadge)
};

//==============================================================================
/** The label font for a text when its typeface has every character of it,
    else JUCE's default font of that height (a display face may cover only a
    few scripts, and the translations need more). */
juce::Font fontFor (const std::function<juce::Font (float)>& makeFont, const juce::String& text, float height);

/** A hyperlink that opens only checked https links, with no shell between. */
class SafeLink : public juce::HyperlinkButton
{
public:
    using juce::HyperlinkButton::HyperlinkButton;

protected:
    void clicked() override;
};

/** "1.4.0" -> "v1.4.0"; "V1.4.0" -> "v1.4.0"; a text not starting with a digit stays. */
juce::String versionLabel (const juce::String& text);
/** The version label without a pre-release or build suffix, when what is left is a plain version. */
juce::String coreVersionLabel (const juce::String& text);
/** A build time YYYYMMDDhhmmss (UTC) as local "YYYY-MM-DD hh:mm (UTC+h)"; the number itself when invalid. */
juce::String buildTimeText (int64_t time);
/** The settings file holds a seen version newer than the running one. */
bool newerReleaseSeen (const UpdateChecker&);

//==============================================================================
/** The about panel: title, libraries table, platform line, update check,
    privacy note, support link and disclaimer. */
class VersionBadge::Panel : public juce::Component, private juce::Timer
{
public:
    Panel (VersionBadge&, Config, juce::String formatName, juce::Typeface::Ptr titleTypeface);
    ~Panel() override;

    struct Describe
    {
        juce::String version, state, commit;
    };

    /** A release tag or a describe text: tag, count, "g" + commit, "-dirty", " (local)". */
    static Describe parseDescribe (const juce::String& text);
    /** An URL with "from", "platform" and "format" added. */
    static juce::String withAboutQuery (const juce::String& link, const juce::String& fromName, const juce::String& formatName);
    static juce::String formatSlug (const juce::String& name);

    void runCheck();
    void showUpdateStatus (const juce::String& version, const juce::URL& link);

    std::function<void()> onClose;
    std::function<bool (const juce::URL&)> openLink;
    void setInOverlay (bool);

    const juce::String& getBuildStamp() const noexcept { return buildStamp; }
    juce::String getStatusText() const;
    bool isStatusLinkShown() const;
    juce::String getStatusLinkText() const;
    juce::String getPrivacyText() const;
    juce::String getPlatformText() const;
    juce::Rectangle<int> getTableBounds() const noexcept { return tableArea; }
    juce::Button& getCheckButton() noexcept { return checkButton; }
    juce::Button& getAutoToggle() noexcept { return autoToggle; }
    juce::Button& getCloseButton() noexcept { return closeButton; }
    bool isCopiedShown() const noexcept { return copied; }
    const juce::String& getHoverText() const noexcept { return hoverText; }
    /** Every text of the panel's children that is cut off in its place. */
    juce::StringArray clippedTexts() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    struct Row
    {
        juce::String name, version, repository, commit, state, time;
    };
    class LibraryRow;
    class TitleHit;
    class BareButton : public juce::Button
    {
    public:
        explicit BareButton (const juce::String& name) : juce::Button (name) {}
        void paintButton (juce::Graphics&, bool, bool) override {}
    };
    /** Draws the check button's and the toggle's texts in the panel's font. */
    class ButtonLook : public juce::LookAndFeel_V4
    {
    public:
        explicit ButtonLook (std::function<juce::Font (float)> f) : makeFont (std::move (f)) {}
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

        static constexpr float toggleFontHeight = 15.0f;
        std::function<juce::Font (float)> makeFont;
    };

    // The constructor's steps, in the order the children are added.
    std::vector<Row> tableRows (const UpdateChecker::Config&) const;
    juce::StringArray addLibraryRows (const std::vector<Row>&);
    void addLibraryRow (const Row&, bool isProduct);
    void placeColumns (const float (&widest)[5]);
    void addFooterLines (juce::StringArray& stampLines);
    void addTitle();
    void addUpdateControls (UpdateChecker&);
    void addSupport();
    void addCloseAndDisclaimer();
    void addPrivacyNote (const UpdateChecker&);
    void sizeToContent();
    // The steps of resized().
    void placeHeader();
    void placeTableRows();
    void placeControls (juce::Rectangle<int> inner);

    void timerCallback() override;
    void handleResult (const UpdateChecker::Result&);
    void copyBuildStamp();
    void toggleAutoCheck();
    void showStatus (juce::Colour, const juce::String&);
    void watch (juce::Component&);
    juce::String targetOf (juce::Component*) const;
    juce::Font font (float height) const { return config.style.labelFont (height); }
    juce::Font font (const juce::String& text, float height) const { return fontFor (config.style.labelFont, text, height); }
    juce::Font titleFont (float height) const;
    void paintDefaultEmblem (juce::Graphics&, juce::Point<float> centre, float size) const;
    void paintSupportGlyph (juce::Graphics&) const;
    juce::String privacyLine (const juce::String& given, const juce::String& serviceText) const;

    juce::WeakReference<VersionBadge> badge;
    Config config;
    juce::String formatName;
    juce::String releasesPage;
    juce::String knownVersion;
    juce::URL knownLink;
    juce::Typeface::Ptr titleTypeface;
    float digitWidth = 1, titleHeight = 34;
    juce::Rectangle<int> tableArea, footerArea, headerArea, productEmblemArea, makerEmblemArea;
    int columnX[5] {}, columnWidth[5] {};
    int tableWidth = 0;
    juce::String buildStamp;
    bool copied = false;
    int copiedTicks = 0;
    float pulseAngle = 0;
    bool inOverlay = false, versionIsRelease = true, titleHovered = false;
    juce::String hoverText;
    juce::Component* hoverComponent = nullptr;

    std::unique_ptr<TitleHit> titleHit;
    std::unique_ptr<chrome::BrandMark> brandMark;
    ButtonLook buttonLook;
    juce::Label statusLabel, privacyNote, termsLabel, platformLabel, supportPrompt, disclaimerLabel;
    SafeLink titleLink, statusLink, supportLinkButton, pageLink;
    BareButton supportGlyph { "support" }, closeButton { "close" };
    juce::ToggleButton autoToggle;
    juce::TextButton checkButton;
    juce::OwnedArray<LibraryRow> rows;
    int disclaimerHeight = 0;
    bool hasSupport = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Panel)
};

//==============================================================================
/** Dims the component it covers and holds the about panel at its centre;
    a click on the veil or Escape dismisses it. */
class VersionBadge::AboutOverlay : public juce::Component, private juce::ComponentListener
{
public:
    AboutOverlay (std::unique_ptr<Panel>, juce::Component& parent);
    ~AboutOverlay() override;

    Panel& getPanel() const noexcept { return *panel; }
    std::function<void()> onDismiss;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    std::unique_ptr<Panel> panel;
    juce::Component::SafePointer<juce::Component> parent;
};
} // namespace quorvane::appkit
