/*
 * Runs the windscreen view at the back of the dashboard: it makes the skin's scene, connects the
 * view to the OpenGL host, the output meter and the stored settings, and offers its menus. start
 * hooks up the host and the sound, openStoredView restores the saved view and frame rate, and the
 * choose and toggle methods store a new choice and apply it at once. For the web export, describe
 * writes the still and leaves callbacks that render first frames later, so the section must
 * outlive that plan.
 */
#include "panel/dashboard/WindscreenSection.h"

#include "core/FaceLayout.h"
#include "core/prefs/Preferences.h"
#include "face/SkinArt.h"
#include "panel/Console.h"
#include "panel/EditorFactory.h"
#include "panel/GearRules.h"
#include "panel/web/ProductExtras.h"
#include "panel/web/WebShapes.h"

namespace tamsvik::lanternfell
{
namespace
{
/** The skin's scene; none (the windscreen's still view) when the factory is empty or fails. */
std::unique_ptr<Drive> makeDrive (const Skin& skin)
{
    if (skin.makeDrive == nullptr)
        return {};

    // This runs inside the section's constructor and again for newDrive, so a throwing factory is
    // turned into a null scene here and does not end the construction. Callers must expect null.
    try
    {
        return skin.makeDrive();
    }
    catch (...)
    {
        return {};
    }
}
} // namespace

WindscreenSection::WindscreenSection (const face::SectionContext& c, ProductParts p)
    : ProductSection (c, p), windscreen (std::make_unique<Windscreen> (makeDrive (skin)))
{
    // Index 0 puts the view behind the canvas's other children, including those added earlier.
    context.canvas.addAndMakeVisible (*windscreen, 0);
    face::place (*windscreen, skin.faceGeometry().windscreen);
    glassClicks.onRightClick = [this] { showWindowMenu(); };
    windscreen->addMouseListener (&glassClicks, false);
}

void WindscreenSection::showWindowMenu()
{
    parts.face.getNameTag().showAt ({}, {});
    juce::PopupMenu menu;
    parts.face.menuHost().addWindowSections (menu);
    context.frame.showMenuAt (std::move (menu), nullptr);
}

std::unique_ptr<Drive> WindscreenSection::newDrive() const
{
    return makeDrive (skin);
}

juce::Image WindscreenSection::loadStill() const
{
    return loadArtImage (artFoldersOf (context.surface.getProduct()), "still.jpg", skin.artEnvironmentVariable);
}

void WindscreenSection::start (juce::OpenGLContext& host)
{
    auto& surface = context.surface;
    windscreen->setLabel (surface.editorCaption());
    windscreen->hostOn (host);

    windscreen->setHearingProvider ([&s = surface]
    {
        // The meter is a lone value read from an atomic, so relaxed order is enough. At -90 dB or
        // below the level counts as silence; above that it becomes a gain, so 0 dB gives 1 and -6
        // dB about 0.5.
        const auto db = s.meters().outputDb.load (std::memory_order_relaxed);
        return worlds::Ear::Heard { db > -90.0f ? juce::Decibels::decibelsToGain (db) : 0.0f, 1.0f };
    });
    // The flag's address is looked up once, but its value is read at each call, so a later toggle
    // shows without setting the provider again. Without a flag the answer is false.
    windscreen->setListeningProvider ([flag = prefs::litByGuitar (surface.getProduct())]
                                      { return flag != nullptr && flag->load(); });
}

void WindscreenSection::openStoredView()
{
    windscreen->setFrameRateCap (screenSettings::frameRateFor ((int) readSetting ("landscape_fps", 60)));
    // Captures the product's address and its own copy of the variable's name, not this section.
    // The product must therefore outlive the provider.
    windscreen->setStillProvider ([product = &context.surface.getProduct(), variable = juce::String (skin.artEnvironmentVariable)]
                                  { return loadArtImage (artFoldersOf (*product), "still.jpg", variable); });

    // The provider has to be in place before this. The check sees the view from before the stored
    // one is set below.
    if (windscreen->getView() == Windscreen::stillView)
        windscreen->takeStill();

    windscreen->setView (screenSettings::landscapeViewFor (readSetting ("landscape", "plains").toString()));
    windscreen->resetFrameStats();
    windscreen->applyView();
}

void WindscreenSection::chooseView (int view)
{
    // The clamp guards the name lookup below: a view of 5 becomes 2. The name is stored, not the
    // index, and openStoredView maps it back.
    const auto index = juce::jlimit (0, 2, view);
    storeSetting ("landscape", screenSettings::landscapeNames()[index]);
    windscreen->setView (index);
    windscreen->resetFrameStats();
    windscreen->applyView();
}

void WindscreenSection::chooseFrameRate (int framesPerSecond)
{
    // The number is stored as asked for; frameRateFor is applied on use, here and in
    // openStoredView.
    storeSetting ("landscape_fps", framesPerSecond);
    windscreen->setFrameRateCap (screenSettings::frameRateFor (framesPerSecond));
}

void WindscreenSection::toggleLitByGuitar()
{
    if (auto* flag = prefs::litByGuitar (context.surface.getProduct()))
    {
        const auto lit = ! flag->load();
        flag->store (lit);
        // The temporary string lives until the end of this statement, so the raw pointer is valid
        // throughout the call. Without a flag nothing is stored.
        storeSetting (prefs::keys::litByGuitar.toString().toRawUTF8(), lit);
    }
}

void WindscreenSection::addLandscapeItems (juce::PopupMenu& menu)
{
    auto& face = parts.face;
    menu.addSectionHeader ("LANDSCAPE");
    const auto chosen = windscreen->getChosenView();

    // Offers at most three views, matching the range chooseView accepts, and fewer if the skin
    // names fewer. The last argument is false only for view 0 after OpenGL has failed.
    for (int i = 0; i < skin.views.size() && i < 3; ++i)
        face.addChoice (menu, skin.views[i], chosen == i, [this, i] (face::Console&) { chooseView (i); },
                        i != 0 || ! windscreen->hasGlFailed());

    // The tick follows the view's present cap. The last argument turns false while the still view
    // is the chosen one.
    for (const auto rate : { 60, 30 })
        face.addChoice (menu, juce::String (rate) + " frames a second", windscreen->getFrameRateCap() == rate,
                        [this, rate] (face::Console&) { chooseFrameRate (rate); }, chosen != Windscreen::stillView);

    const auto* lit = prefs::litByGuitar (context.surface.getProduct());
    face.addChoice (menu, "Lit by the guitar", lit != nullptr && lit->load(), [this] (face::Console&) { toggleLitByGuitar(); });
}

void WindscreenSection::describe (face::WebDescription& d)
{
    namespace web = face::web;
    auto still = loadStill();

    if (still.isValid())
        still = still.convertedToFormat (juce::Image::ARGB);

    const auto window = skin.faceGeometry().windscreen;
    d.face.setProperty ("window", web::rect (window));

    juce::Array<juce::var> stills;

    // The still is listed only if it was written, so the array stays empty when the picture could
    // not be saved.
    if (web::writePicture (d.folder.getChildFile ("still.webp"), still))
        stills.add ("still.webp");

    d.face.setProperty ("stills", stills);

    // The posters' first frames: a fresh scene at the poster's scale of the window.
    auto& plan = d.web.posterPlan;
    // This scene serves only for its name in the text; the frames get scenes of their own.
    const auto scene = newDrive();
    plan.liveText = "the windscreen's first frame for the place: the "
                    + juce::String (scene != nullptr ? scene->name() : std::string ("still"))
                    + " drive on the GPU from its start, at the place's gear, settled, nothing stepped (t = 0), "
                      "TURBO off, the wipers and the lights as the face opens; the top poster is the place the app opens at";
    // The callback holds its own image handle, so it works after this method returns, and it gives
    // the same still for any index.
    plan.still = [still] (int) { return still; };
    plan.window = window;
    const auto frameWidth = juce::roundToInt (plan.window.getWidth() * (float) face::WebExport::posterScale);
    const auto frameHeight = juce::roundToInt (plan.window.getHeight() * (float) face::WebExport::posterScale);
    plan.firstFrame = [this, frameWidth, frameHeight] (int, std::function<void (juce::Image)> frameCame)
    {
        // Each call makes a new scene because firstFrame takes ownership of it, and a scene that
        // has already run would not be at its start.
        windscreen->firstFrame (newDrive(), frameWidth, frameHeight, std::move (frameCame));
    };
    plan.hidden = { windscreen.get() };
}
} // namespace tamsvik::lanternfell
