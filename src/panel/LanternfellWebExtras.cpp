// The product's part of the web export: the dashboard's sprites and places,
// "zurer.json", the still, the glass over the navigation screen and the
// poster plan that poses the face at each gear.
#include "panel/LanternfellEditor.h"

#include "core/ChannelSet.h"
#include "core/EditorSurface.h"
#include "core/FaceLayout.h"
#include "core/Skin.h"
#include "face/Monitor.h"
#include "face/SkinArt.h"
#include "face/WebpWriter.h"
#include "panel/EditorFactory.h"
#include "panel/dashboard/GlassFilm.h"
#include "panel/dashboard/SpeedReadouts.h"
#include "panel/web/JsonText.h"
#include "panel/web/ProductExtras.h"
#include "panel/web/WebShapes.h"

namespace tamsvik::lanternfell
{
namespace
{
// Gives the smallest rectangle around the components that count: null pointers, hidden components
// and those with empty bounds are passed over, and with none left the result is an empty
// rectangle. getBounds() is relative to a component's parent, so the components of one call have
// to share a parent. A header at (10, 10, 100, 20) and a film at (10, 40, 100, 60) give (10, 10,
// 100, 90).
juce::Rectangle<float> unionOfVisible (std::initializer_list<const juce::Component*> components)
{
    juce::Rectangle<float> area;

    for (const auto* c : components)
        if (c != nullptr && c->isVisible() && ! c->getBounds().isEmpty())
            area = area.isEmpty() ? c->getBounds().toFloat() : area.getUnion (c->getBounds().toFloat());

    return area;
}
} // namespace

// Pictures go into the folder at once, while the poster plan and the patches are only stored in
// webExport() for later. The plan's callbacks capture this editor, so it has to exist for as long
// as they may be called.
void LanternfellEditor::webExtras (const juce::File& folder, juce::DynamicObject& description, juce::DynamicObject& world)
{
    namespace web = face::web;
    const auto& table = skin->faceLayout();
    const auto& art = skinArt (*skin);
    auto& sprites = webExport().sprites;
    const auto gears = positions();

    // 1. The dashboard's sprites; the emblem only where the skin shows its own.
    using S = Sprite;
    for (auto sprite : { S::lever, S::leverGlow, S::faderCapLight, S::toggleUp, S::toggleDown, S::keyUp, S::keyDown,
                         S::turboUp, S::turboDown, S::emblem, S::socket, S::keyFrameLeft, S::keyFrameCell,
                         S::keyFrameRight })
        if (sprite != S::emblem || (! skin->alternativeExtraPlaces && skin->lastFlag))
            sprites.write (folder, spriteName (sprite), art[sprite]);

    // 2. The still, as the Still view shows it.
    const auto& product = surface.getProduct();
    auto still = loadArtImage (artFoldersOf (product), "still.jpg", skin->artEnvironmentVariable);

    // A picture that was not found stays an invalid Image and is passed on as such. A found one is
    // brought to ARGB here, so the written file and the poster plan's still share one format.
    if (still.isValid())
        still = still.convertedToFormat (juce::Image::ARGB);

    // The result is kept for step 20, which lists "still.webp" only when this write succeeded.
    const auto stillWritten = web::writePicture (folder.getChildFile ("still.webp"), still);

    // 3. "zurer.json", copied into the world.
    auto dashboard = web::dashboardPlaces (table, gears);
    // Set before the places are turned into JSON, so the file and the world both carry this value.
    dashboard.lever.collarSink = 4.0f;
    const auto zurer = web::zurer (dashboard);

    // Only the top level is copied: a juce::var holding an object or array shares it with its
    // copy. A property set on the world further down replaces a copied one of the same name.
    for (const auto& property : zurer.getDynamicObject()->getProperties())
        world.setProperty (property.name, property.value);

    face::writeJsonFile (folder.getChildFile ("zurer.json"), zurer);

    // 4 - 14. The world's entries.
    description.setProperty ("window", web::rect (table.rectAt (faceplace::windscreen)));
    world.setProperty ("keys", web::Object()
                                   .set ("up", spriteFile ("key-up"))
                                   .set ("down", spriteFile ("key-down"))
                                   .set ("toggleUp", spriteFile ("toggle-up"))
                                   .set ("toggleDown", spriteFile ("toggle-down")));
    world.setProperty ("knobRing", web::knobRing (table, skin->ringColour));
    // The cell is a third of the distance between two table values: entries 150 apart give a cell
    // of 50.
    world.setProperty ("rows", web::Object()
                                   .set ("socket", spriteFile ("socket"))
                                   .set ("socketSize", (double) table.at (faceplace::socketSize))
                                   .set ("frameLeft", spriteFile ("key-frame-left"))
                                   .set ("frameCell", spriteFile ("key-frame-cell"))
                                   .set ("frameRight", spriteFile ("key-frame-right"))
                                   .set ("capLeft", (double) table.at (faceplace::keyFrameLeft))
                                   .set ("cell", (double) ((table.at (252) - table.at (faceplace::switchKeys)) / 3.0f))
                                   .set ("capRight", (double) table.at (faceplace::keyFrameRight))
                                   .set ("frameHeight", (double) table.at (faceplace::keyFrameHeight)));
    // The y of the drive name adds half the knob's size to a table value, so 300 with a knob of
    // 120 gives 360 and the name follows when the knob is resized.
    world.setProperty ("knobNames", web::Object()
                                        .set ("drive", juce::String (skin->gainLabel))
                                        .set ("driveY", (double) (table.at (faceplace::driveKnob + 4)
                                                                  + table.at (faceplace::driveKnobSize) / 2.0f))
                                        .set ("tonesY", (double) table.at (200))
                                        .set ("px", (double) table.at (204))
                                        .set ("shadow", web::colour (skin->shadeColour)));

    const auto& facePlaces = getPlaces();
    const auto onKeys = ! facePlaces.captionsBelowKeys;
    juce::Array<juce::var> over;

    // The face has a single answer for its captions while the export takes a list, so the same
    // boolean is repeated six times.
    for (int i = 0; i < 6; ++i)
        over.add (onKeys);

    web::Object keyNames;
    keyNames.set ("onKeys", onKeys)
        .set ("overY", (double) facePlaces.keyCaptionValues[0])
        .set ("underY", (double) facePlaces.keyCaptionValues[1])
        .set ("over", over)
        .set ("room", (double) facePlaces.keyCaptionValues[2])
        .set ("px", 17.9609375)
        .set ("capPx", 16.328125)
        .set ("filters", "signs");

    // The sign's box is a square at the origin, half as wide as a key: a key size of 60 gives 30
    // by 30.
    const auto signSide = table.at (faceplace::keySize) / 2.0f;
    world.setProperty ("filterSigns", web::filterSigns (sprites, folder, { 0.0f, 0.0f, signSide, signSide },
                                                        art[S::faderCapLight], skin->accentColour,
                                                        skin->faceColours[1]));
    // These floats are widened to double, so the export holds the float's own value: 0.62f arrives
    // as about 0.6200000048. Writing the literals as doubles would change the exported numbers.
    keyNames.set ("capRoom", (double) 0.62f).set ("tracking", (double) 0.04f).set ("dimmed", (double) 0.3f);
    world.setProperty ("keyNames", keyNames);

    // A negative table entry means no claimed key and is passed on as -1, whatever its size.
    // Others are shifted by 12, so slot 0 becomes 12 and slot 3 becomes 15.
    const auto claimedSlot = table.integerAt (288);
    world.setProperty ("claimedKeys", web::claimedKeys (claimedSlot >= 0 ? 12 + claimedSlot : -1));

    // A void result leaves "wipers" out of the world altogether instead of writing an empty entry.
    if (auto wiperEntry = web::wipers (table.at (faceplace::wiperKeySize)); ! wiperEntry.isVoid())
        world.setProperty ("wipers", wiperEntry);

    // One drive serves the speeds, the navigation lines and the poster text below. It may be null:
    // the fade is then 0.0 and the poster text says "still".
    const auto speedDrive = newDrive();
    world.setProperty ("speeds", web::speeds (speedDrive.get(), gears, speedDrive != nullptr ? speedDrive->fadeSeconds() : 0.0));

    // 15 - 19. The navigation screen.
    web::Object nav;
    nav.set ("screen", web::rect (table.rectAt (faceplace::screen)))
        .set ("header", web::rect (table.rectAt (faceplace::header)))
        .set ("picture", web::rect (table.rectAt (faceplace::combinedScreen)));

    const auto hud = table.rectAt (faceplace::speedReadout);
    // A read-out without width or height still gets its "speedHud" entry, but as a void value, and
    // "speedHudLook" is then left out.
    const auto hudShown = hud.getWidth() > 0.0f && hud.getHeight() > 0.0f;
    nav.set ("speedHud", hudShown ? web::rect (hud) : juce::var());

    if (hudShown)
        nav.set ("speedHudLook", web::speedHudLook());

    // A film of its own draws the picture, so the one on the face is left alone. Both the film and
    // the exported box take the live film's bounds, which keeps picture and place in agreement.
    GlassFilm film;
    film.setBounds (glassFilm.getBounds());
    face::writeWebp (folder.getChildFile ("nav-glass.webp"), film.renderFilm (2.0f), 70);
    nav.set ("glass", web::Object()
                          .set ("sprite", "nav-glass.webp")
                          .set ("box", web::rect (glassFilm.getBounds().toFloat()))
                          .set ("ground", "nothing filled: the cabin picture's pixels in the screen, the glass over all it shows"));

    // The order has to follow the monitor's mode numbers, as the mode is the index. The clamp
    // below keeps it within the six names: mode 0 gives "None", and anything above 5 gives
    // "Transfer".
    static const juce::StringArray screens { "None", "Spectrum", "Wave", "Shape", "Envelope", "Transfer" };
    // The rectangle is built at the origin and then moved onto the key's centre: a size of 40 at
    // (500, 300) gives (480, 280, 40, 40).
    nav.set ("learn", web::rect (juce::Rectangle<float> (table.at (faceplace::learnGateSize), table.at (faceplace::learnGateSize))
                                     .withCentre (table.pointAt (faceplace::learnGateKey))))
        .set ("packOnScreen", skin->extraPlaces)
        .set ("firstScreen", screens[juce::jlimit (0, 5, monitorMode)])
        .set ("shape", monitor.describeForWeb())
        .set ("type", web::navigationType());

    // Without a channel set the list stays empty and is passed on that way.
    juce::StringArray rowNames;

    if (skin->channelSet != nullptr)
        for (const auto& row : skin->channelSet->channels)
            rowNames.add (row.name);

    // A spare header with the live one's bounds does the measuring, so the face's own header keeps
    // its text. The lambda holds it by reference, so it may be called only while this function
    // runs.
    NavHeader header;
    header.setBounds (navHeader.getBounds());
    nav.set ("lines", web::navigationLines (rowNames, skin->flagAfterLabels, speedDrive.get(), gears,
                                            [&header] (const juce::String& gear, const juce::String& text, int kmh)
                                            {
                                                const auto laidOut = header.headerLayout (gear, text, kmh);
                                                web::HeaderText result;
                                                result.wanted = laidOut.rowWidth;
                                                result.room = laidOut.subtitleRoom;
                                                result.lines = laidOut.rows;
                                                // Built from the subtitle the header laid out, not
                                                // from the text passed in. Gear "G2" with subtitle
                                                // "Night" reads "G2  Night" on one row, has a line
                                                // break between them on more rows, and is "G2" alone
                                                // when the subtitle is empty.
                                                result.shown = laidOut.subtitle.isEmpty()
                                                                   ? gear
                                                                   : gear + (laidOut.rows > 1 ? "\n" : "  ") + laidOut.subtitle;
                                                return result;
                                            }));
    world.setProperty ("nav", nav);

    // 20. The stills that were written.
    juce::Array<juce::var> stills;

    if (stillWritten)
        stills.add ("still.webp");

    description.setProperty ("stills", stills);

    // 21. The poster plan: one place a gear, shot at its plain channel.
    auto& plan = webExport().posterPlan;
    plan.placeCount = gears;
    // Two channels share a gear, so halving the channel gives the place: 4 and 5 both open at
    // place 2. The inner jmax keeps the upper limit from falling below 0 when there are no gears.
    plan.openingPlace = juce::jlimit (0, juce::jmax (0, gears - 1), activeChannel() / 2);
    plan.liveText = "the windscreen's first frame for the place: the "
                    + juce::String (speedDrive != nullptr ? speedDrive->name() : std::string ("still"))
                    + " drive on the GPU from its start, at the place's gear, settled, nothing stepped (t = 0), "
                      "TURBO off, the wipers and the lights as the face opens; the top poster is the place the app opens at";
    // Works on the live editor, which stays at the place afterwards. The even channel of the pair
    // is the one without TURBO, so place 2 selects channel 4. An index outside the gears is
    // clamped to the nearest one.
    plan.pose = [this, gears] (int place)
    {
        const auto gear = juce::jlimit (0, juce::jmax (0, gears - 1), place);
        selectChannel (2 * gear);
        gearLever.setGear (gear);
    };
    // The same still serves whatever place is asked for. The lambda keeps its own Image, which
    // shares the pixels, so it outlives this function; it is invalid if no still was found.
    plan.still = [still] (int) { return still; };
    plan.window = table.rectAt (faceplace::windscreen);

    // The pose has put the windscreen in the place's gear, and the first
    // frame is of a fresh scene in it, at the poster's scale of the window.
    const auto frameWidth = juce::roundToInt (plan.window.getWidth() * (float) face::WebExport::posterScale);
    const auto frameHeight = juce::roundToInt (plan.window.getHeight() * (float) face::WebExport::posterScale);
    // The place index is ignored, so pose() has to run for the place first. Each call makes a new
    // drive, and the image is delivered through frameCame, not returned.
    plan.firstFrame = [this, frameWidth, frameHeight] (int, std::function<void (juce::Image)> frameCame)
    {
        windscreen->firstFrame (newDrive(), frameWidth, frameHeight, std::move (frameCame));
    };
    // A plain pointer: the windscreen still belongs to the editor.
    plan.hidden = { windscreen.get() };

    // 22. What the page lays live widgets over.
    auto& exportState = webExport();
    exportState.addPatch ("gateFader", &gateFader, canvas);
    exportState.addPatch ("limiterFader", &limiterFader, canvas);
    // One patch spans the header, the speed read-out and the glass. A hidden read-out does not
    // widen it.
    exportState.addPatch ("nav", unionOfVisible ({ &navHeader, &speedHud, &glassFilm }));
    exportState.addPatch ("learn", &learnGateKey, canvas);

    juce::Rectangle<float> wiperArea;

    // Each key goes through unionOfVisible alone to reuse its null, hidden and empty tests. The
    // gaps between shown keys fall inside the patch, and with no key shown the patch is added with
    // an empty rectangle.
    for (const auto& key : wiperKeys)
        if (const auto shown = unionOfVisible ({ key.get() }); ! shown.isEmpty())
            wiperArea = wiperArea.isEmpty() ? shown : wiperArea.getUnion (shown);

    exportState.addPatch ("wipers", wiperArea);
}

} // namespace tamsvik::lanternfell
