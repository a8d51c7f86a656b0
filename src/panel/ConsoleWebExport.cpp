// The web-face export: the face's sprites and pictures, its description and
// the poster series, written into the folder a developer names.
#include "panel/Console.h"
#include "panel/sections/StatusSection.h"

#include "core/channels/ChannelEngine.h"
#include "core/ParameterIds.h"
#include "core/channels/Channels.h"
#include "face/Drawing.h"
#include "face/WebpWriter.h"
#include "panel/web/FaceDescription.h"
#include "panel/web/PlacesDescription.h"
#include "panel/web/WebShapes.h"

namespace tamsvik::face
{
namespace
{
// Goes to writeSprite for the cabin alone; the other pictures go through sprites.write, which is
// given no quality.
constexpr int cabinQuality = 80;

/** The lineup without channels: the delay at its tempo's default. */
juce::var emptyLineup (juce::AudioProcessorValueTreeState& parameters)
{
    // The default is held normalised from 0 to 1, so it is converted to the parameter's own range
    // before it is written as "bpm". A missing parameter gives 0.
    const auto* bpm = parameters.getParameter (ids::delayBpm);
    const auto tempo = bpm != nullptr ? (double) bpm->convertFrom0to1 (bpm->getDefaultValue()) : 0.0;

    return web::Object()
        .set ("channels", juce::Array<juce::var>())
        .set ("cabinet", juce::String())
        .set ("cabinets", juce::Array<juce::var>())
        .set ("cabSteps", 2)
        .set ("delay", web::Object().set ("division", juce::String()).set ("bpm", tempo));
}
} // namespace

juce::var writeFaceSprite (Console& console, const juce::File& folder, const juce::String& name, const juce::Image& image)
{
    return console.webExport().sprites.write (folder, name, image);
}

WebExport& Console::webExport()
{
    return webRun.state();
}

juce::var Console::spriteFile (const juce::String& name) const
{
    return webRun.spriteFile (name);
}

void Console::shootPoster (const juce::File& folder, int place, const juce::String& name, std::function<void()> done)
{
    webExport().shootPoster (folder, place, name, std::move (done));
}

void Console::poseNext (const juce::File& folder, int place)
{
    webExport().poseNext (folder, place);
}

// Layout and keys are worked out for the channel asked for, while the curve colour is the
// picture's own, whatever the channel. Besides returning the description, the call writes one
// curve picture into the folder each time web::channelFace asks for a knob's.
juce::var Console::describeChannelFace (int channel, const juce::File& folder)
{
    const auto layoutOfChannel = tone->computeLayout (channel);
    const auto keys = tone->assignKeys (channel);
    const auto curveColour = picture->accentColour();

    // One role is pushed for each key, in the order of the keys, even when neither branch below
    // fills it in. A key without a control whose slot is reserved therefore keeps a default role,
    // and the positions in both lists still match.
    std::vector<web::KeyRole> roles;

    for (const auto& key : keys)
    {
        web::KeyRole role;

        if (key.control >= 0)
        {
            role.kind = web::KeyRole::Kind::control;
            role.control = key.controlName;
            role.controlIndex = key.control;
            role.lit = key.onChoice;
            role.off = key.offChoice;
        }
        else if (std::find (places.reservedKeySlots.begin(), places.reservedKeySlots.end(), key.slot)
                 == places.reservedKeySlots.end())
        {
            role.kind = web::KeyRole::Kind::dark;
            // The trim matters when one part is empty: an empty group with the caption "BOOST"
            // gives "BOOST", without the two leading spaces.
            role.says = (key.group + "  " + key.caption).trim();
        }

        roles.push_back (role);
    }

    // The folder is captured by reference, so this callback may only be run while the caller's
    // folder is still alive.
    return web::channelFace (channel, layoutOfChannel, roles, [this, &folder, curveColour] (int c, const ChannelLayout::Knob& knob)
    {
        const auto label = knob.captionBox;
        // Pixels at twice the design size, so a caption box 52.3 units wide gives 105. The floor
        // of 1 keeps an empty box from asking for an image without a size.
        const auto width = juce::jmax (1, juce::roundToInt (label.getWidth() * 2.0f));
        const auto height = juce::jmax (1, juce::roundToInt (label.getHeight() * 2.0f));
        juce::Image icon (juce::Image::ARGB, width, height, true);

        {
            // The scale lets the curve be drawn in design units. The inner scope ends the Graphics
            // before the image is handed on to be written.
            juce::Graphics g (icon);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            drawCurveBand (g, { 0.0f, 0.0f, label.getWidth(), label.getHeight() }, knob.curve, curveColour,
                           label.getHeight());
        }

        // Channel and tone index both go into the name, as in "tone-2-5", so that the channels do
        // not overwrite each other's curves in the one folder.
        return webExport().sprites.write (folder, "tone-" + juce::String (c) + "-" + juce::String (knob.toneIndex), icon);
    });
}

void Console::exportForWeb (const juce::File& folder)
{
    auto& web = webExport();
    folder.createDirectory();
    // The run's state outlives a single export, so what an earlier one collected is dropped before
    // anything new is written.
    web.sprites.clear();
    web.posterShots.clear();

    // The cabin: the picture's artwork at twice the design size.
    juce::Image cabinImage (juce::Image::ARGB, 2 * CanvasSize::width, 2 * CanvasSize::height, true);

    {
        // The context works in design units on the doubled image; drawArtwork is told the same
        // factor, and the two must agree with the image's size.
        juce::Graphics g (cabinImage);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        picture->drawArtwork (g, 2.0f);
    }

    const auto cabin = writeSprite (folder, "cabin", cabinImage, cabinQuality);

    for (const auto& [name, image] : faceSprites)
        web.sprites.write (folder, name, image);

    // Filled in step by step below and handed over only at the end; the counted pointer keeps it
    // alive on the way.
    juce::DynamicObject::Ptr description (new juce::DynamicObject());
    web::describePlaces (*description, places, cabin, status->getEmblem(), web.sprites, folder);

    auto& parameters = surface.getParameterState();
    description->setProperty ("lineup", channels != nullptr
                                            ? web::lineup (*channels, &parameters,
                                                           [this, &folder] (int c) { return describeChannelFace (c, folder); })
                                            : emptyLineup (parameters));
    description->setProperty ("boostLevel", web::boostLevel (&parameters));

    web::LookInks inks;
    inks.driveKnobArt = webLook.driveKnobArt;
    inks.toneKnobArt = webLook.toneKnobArt;
    inks.accent = webLook.accent;
    inks.words = webLook.title;
    inks.values = webLook.value;
    inks.state = webLook.base;
    inks.edge = look.fourthColour;
    inks.shade = look.sixthColour;
    inks.weight = look.legendHeight;
    inks.leastAlpha = look.textAlpha;
    description->setProperty ("look", web::look (inks));

    // What a page lays live widgets over.
    web.posterPlan = PosterPlan();
    // Must be emptied before the history patch is added and the sections are handed the same run,
    // or patches from an earlier export would stay among the new ones.
    web.posterPatches.clear();

    // Grows into one box around the recall keys that are visible and have a size: keys spanning 10
    // to 30 and 40 to 60 give 10 to 60. With none on show it stays empty and is passed on like
    // that.
    juce::Rectangle<float> history;

    for (int k = 0; k < ToneSection::recallKeyCount; ++k)
        if (const auto& key = tone->getRecallKey (k); key.isVisible() && ! key.getBounds().isEmpty())
            history = history.isEmpty() ? key.getBounds().toFloat() : history.getUnion (key.getBounds().toFloat());

    web.addPatch ("history", history);

    // The sections write into this object through parts. The var made from it afterwards shares
    // the object by reference count and does not copy it.
    juce::DynamicObject::Ptr world (new juce::DynamicObject());
    WebDescription parts { folder, *description, *world, web, canvas };
    sectionList.describe (parts);
    description->setProperty ("world", juce::var (world.get()));

    // Comes last because the run is handed the description, which by now holds the lineup, the
    // look and the world.
    web.start (folder, description);
}

} // namespace tamsvik::face
