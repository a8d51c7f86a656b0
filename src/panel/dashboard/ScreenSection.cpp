/*
 * Builds the dashboard's navigation screen on the shared canvas, keeps its texts and monitor mode
 * current, and describes it for the web. The constructor places the header, an optional speed
 * read-out and the monitor; layGlassOver adds the glass later, and describe relies on the bounds
 * both have set. Channel changes arrive in channelShown, which takes the gear count from the lever
 * section, while the speed is pulled from the windscreen. Clicks come in through canvasClicked and
 * open a menu whose choice is stored and then applied.
 */
#include "panel/dashboard/ScreenSection.h"

#include "core/ChannelSet.h"
#include "core/FaceLayout.h"
#include "core/ui/MissingFileBanner.h"
#include "face/WebpWriter.h"
#include "panel/Console.h"
#include "panel/GearRules.h"
#include "panel/web/ProductExtras.h"
#include "panel/web/WebShapes.h"

namespace tamsvik::lanternfell
{
namespace
{
// Bounds are relative to the parent, so the components must share one; here it is the canvas. JUCE
// components start invisible, so a read-out or glass that was not added yet contributes nothing.
juce::Rectangle<float> unionOfVisible (std::initializer_list<const juce::Component*> components)
{
    juce::Rectangle<float> area;

    for (const auto* c : components)
        if (c != nullptr && c->isVisible() && ! c->getBounds().isEmpty())
            area = area.isEmpty() ? c->getBounds().toFloat() : area.getUnion (c->getBounds().toFloat());

    return area;
}

// Indexed by monitor mode. The menu starts at 1 and setMonitorMode clamps to 1..5, so the first
// name is not offered there.
const char* const modeNames[] = { "None", "Spectrum", "Wave", "Shape", "Envelope", "Transfer" };
} // namespace

ScreenSection::ScreenSection (const face::SectionContext& c, ProductParts p, WindscreenSection& screen, LeverSection& gearLever)
    : ProductSection (c, p), windscreen (screen), lever (gearLever)
{
    const auto& geometry = skin.faceGeometry();

    // The monitor's place is where the missing-file banner may sit; its clicks
    // go through to the canvas, which opens the SCREEN menu.
    monitor.getProperties().set (ui::MissingFileBanner::roomProperty, true);
    monitor.setInterceptsMouseClicks (false, false);

    navHeader.speedSource = [this] { return speedKmh(); };
    context.canvas.addAndMakeVisible (navHeader);
    face::place (navHeader, geometry.header);

    if (const auto speedBox = geometry.speedReadout; speedBox.getWidth() > 0.0f && speedBox.getHeight() > 0.0f)
    {
        // Copied from the header, whose source must therefore be set first. With this read-out
        // present the header drops its own speed and has that width for its texts.
        speedHud.speedSource = navHeader.speedSource;
        navHeader.showSpeed = false;
        context.canvas.addAndMakeVisible (speedHud);
        face::place (speedHud, speedBox);
    }

    context.canvas.addAndMakeVisible (monitor);
    face::place (monitor, geometry.screen);
    // With nothing stored, the skin's number goes through the same mapping as a stored mode.
    setMonitorMode (screenSettings::monitorModeFor ((int) readSetting ("screen", skin.number)));
}

void ScreenSection::layGlassOver()
{
    const auto& geometry = skin.faceGeometry();
    // JUCE puts a newly added child on top, so this must run after the components the film has to
    // cover were added.
    context.canvas.addAndMakeVisible (glassFilm);
    const auto header = geometry.header;
    const auto combined = geometry.combinedScreen;
    const auto other = combined.getWidth() > 0.0f ? geometry.screen : geometry.tuner;
    face::place (glassFilm, header.isEmpty() ? other : (other.isEmpty() ? header : header.getUnion (other)));
}

void ScreenSection::stepAside (bool glassShown)
{
    const auto& geometry = skin.faceGeometry();
    // Alpha leaves the visible flag alone, so the monitor keeps its mode and place and comes back
    // by alpha alone.
    monitor.setAlpha (glassShown ? 0.0f : 1.0f);

    if (geometry.header.intersects (geometry.learnGlass))
        navHeader.setAlpha (glassShown ? 0.0f : 1.0f);
}

void ScreenSection::setMonitorMode (int mode)
{
    // A mode outside the range is pulled in: 0 becomes 1 and 9 becomes 5. Nothing is stored here;
    // the menu's choice does that.
    monitorMode = juce::jlimit (1, 5, mode);
    monitor.setMode (monitorMode);
    monitor.setVisible (true);
    monitor.repaint();
}

float ScreenSection::speedKmh() const
{
    return (float) windscreen.getWindscreen().speedKmh();
}

juce::PopupMenu ScreenSection::makeScreenMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("SCREEN");

    for (int m = 1; m <= 5; ++m)
        parts.face.addChoice (menu, modeNames[m], monitorMode == m, [this, m] (face::Console&)
        {
            storeSetting ("screen", m);
            setMonitorMode (m);
        });

    return menu;
}

void ScreenSection::channelShown (int channel)
{
    const auto gear = gears::gearOf (channel);
    // The name stays empty unless the skin asks for it and the channel lies within its set. The
    // range test comes before the indexing, so a negative channel never reaches the cast to
    // size_t.
    const auto channelText = skin.flagAfterLabels && skin.channelSet != nullptr
                                 && juce::isPositiveAndBelow (channel, (int) skin.channelSet->channels.size())
                                 ? juce::String (skin.channelSet->channels[(size_t) channel].name).toUpperCase()
                                 : juce::String();
    const auto gearText = gears::gearWordFor (gear, lever.positions());

    // setTexts repaints even for equal texts, so the comparison is made here.
    if (gearText != navHeader.title || channelText != navHeader.subtitle)
        navHeader.setTexts (gearText, channelText);
}

bool ScreenSection::onScreen (juce::Point<int> canvasPoint) const
{
    const auto& geometry = skin.faceGeometry();
    // The union is one rectangle, so a gap between the two counts as well: with a header at y 10
    // to 40 and a screen at 50 to 200, a click at 45 also hits.
    const auto area = geometry.header.getUnion (geometry.screen);
    return area.contains (canvasPoint.toFloat());
}

void ScreenSection::showScreenMenu()
{
    parts.face.getNameTag().showAt ({}, {});
    context.frame.showMenuAt (makeScreenMenu(), &monitor);
}

bool ScreenSection::canvasClicked (juce::Point<int> canvasPoint, bool)
{
    if (! onScreen (canvasPoint))
        return false;

    showScreenMenu();
    return true;
}

juce::var ScreenSection::describeLines (const Drive* scene) const
{
    juce::StringArray rowNames;

    if (skin.channelSet != nullptr)
        for (const auto& row : skin.channelSet->channels)
            rowNames.add (row.name);

    NavHeader header;
    header.setBounds (navHeader.getBounds());
    // The callback refers to the local header, so it may run only during this call.
    return face::web::navigationLines (rowNames, skin.flagAfterLabels, scene, lever.positions(),
                                       [&header] (const juce::String& gear, const juce::String& text, int kmh)
                                       {
                                           const auto laidOut = header.headerLayout (gear, text, kmh);
                                           face::web::HeaderText result;
                                           result.wanted = laidOut.rowWidth;
                                           result.room = laidOut.subtitleRoom;
                                           result.lines = laidOut.rows;
                                           result.shown = laidOut.subtitle.isEmpty()
                                                              ? gear
                                                              : gear + (laidOut.rows > 1 ? "\n" : "  ") + laidOut.subtitle;
                                           return result;
                                       });
}

void ScreenSection::describe (face::WebDescription& d)
{
    namespace web = face::web;
    const auto& geometry = skin.faceGeometry();
    web::Object nav;
    nav.set ("screen", web::rect (geometry.screen))
        .set ("header", web::rect (geometry.header))
        .set ("picture", web::rect (geometry.combinedScreen));

    const auto hud = geometry.speedReadout;
    const auto hudShown = hud.getWidth() > 0.0f && hud.getHeight() > 0.0f;
    nav.set ("speedHud", hudShown ? web::rect (hud) : juce::var());

    if (hudShown)
        nav.set ("speedHudLook", web::speedHudLook());

    GlassFilm film;
    film.setBounds (glassFilm.getBounds());
    // Rendered from a spare film with the live film's bounds, so layGlassOver must have run
    // before. The file name has to match the sprite entry below.
    face::writeWebp (d.folder.getChildFile ("nav-glass.webp"), film.renderFilm (2.0f), 70);
    nav.set ("glass", web::Object()
                          .set ("sprite", "nav-glass.webp")
                          .set ("box", web::rect (glassFilm.getBounds().toFloat()))
                          .set ("ground", "nothing filled: the cabin picture's pixels in the screen, the glass over all it shows"));

    const auto learnSide = geometry.learnGateSize;
    // A fresh scene, not the one on show, and possibly null. This local owns it while
    // describeLines uses the bare pointer.
    const auto scene = windscreen.newDrive();
    nav.set ("learn", web::rect (juce::Rectangle<float> (learnSide, learnSide).withCentre (geometry.learnGateKey)))
        .set ("packOnScreen", skin.extraPlaces)
        .set ("firstScreen", modeNames[juce::jlimit (0, 5, monitorMode)])
        .set ("shape", monitor.describeForWeb())
        .set ("type", web::navigationType())
        .set ("lines", describeLines (scene.get()));
    d.world.setProperty ("nav", nav);
    d.web.addPatch ("nav", unionOfVisible ({ &navHeader, &speedHud, &glassFilm }));
}
} // namespace tamsvik::lanternfell
