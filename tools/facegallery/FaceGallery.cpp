// The face's controls in each of their states, on the face's own art: the
// lower half shows them where the product's face puts them, the band above
// (where the drive scene runs in the product) a specimen board of states.
//
//   facegallery [--factory-root DIR] [--shots DIR]

#include "core/FaceLayout.h"
#include "face/ArtKnob.h"
#include "face/Drawing.h"
#include "face/Emblem.h"
#include "face/Legend.h"
#include "face/Meters.h"
#include "face/Palette.h"
#include "face/Picture.h"
#include "face/PushButton.h"
#include "face/Picture.h"
#include "face/SkinArt.h"
#include "face/Sliders.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace tamsvik;
using lanternfell::Sprite;

// The canvas size and the band's height are repeated as plain numbers in the shots' crops (418 +
// 523 = 941), so they have to be changed together.
constexpr int canvasWidth = 1672;
constexpr int canvasHeight = 941;
constexpr float bandHeight = 418.0f;

const face::KnobPointer drivePointer { 0.36f, 0.84f, 0.075f };
const face::KnobPointer tonePointer { 0.3f, 0.82f, 0.11f };

// Rounds outwards to whole pixels, so the result can be larger than asked for: a side of 5 around
// (10, 10) runs from 7.5 to 12.5 and becomes 7 to 13, a side of 6.
juce::Rectangle<int> squareAt (juce::Point<float> centre, float side)
{
    return juce::Rectangle<float> (side, side).withCentre (centre).getSmallestIntegerContainer();
}

/** The dashboard picture, with the specimen board drawn into the band above it. */
class GalleryPicture : public face::Picture
{
public:
    // Keeps only a reference to the art, so the art set must outlive the picture.
    GalleryPicture (const lanternfell::SkinArt& skinArt) : art (skinArt) {}

    struct Caption
    {
        juce::Rectangle<float> box;
        juce::String text;
    };
    // Both lists are in canvas pixels and are filled by Gallery's constructor, before the first
    // paint can read them.
    std::vector<Caption> captions;
    std::vector<juce::Rectangle<float>> wells;

    // Paints from back to front: the band's background, the wells, the dashboard art over the
    // whole canvas, and the captions last so that nothing covers them.
    void drawArtwork (juce::Graphics& g, float) override
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff17151f), 0.0f, juce::Colour (0xff0b0a10),
                                                           bandHeight));
        g.fillRect (0.0f, 0.0f, (float) canvasWidth, bandHeight);

        face::GrainLook grain { juce::Colour (0x14ffffff), juce::Colour (0x18000000), 0.6f };

        for (const auto& well : wells)
        {
            juce::Path plate;
            plate.addRoundedRectangle (well, 10.0f);
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2b2a33), well.getY(),
                                                               juce::Colour (0xff1c1b22), well.getBottom()));
            g.fillPath (plate);
            face::drawGrain (g, plate, grain);
            // The light line is moved in by half its width, so it covers the outermost pixel
            // inside the well. The dark line lies just outside, and its radius grows by the same 1
            // pixel so that the two corners stay parallel.
            g.setColour (juce::Colour (0x40ffffff));
            g.drawRoundedRectangle (well.reduced (0.5f), 10.0f, 1.0f);
            g.setColour (juce::Colour (0xff050508));
            g.drawRoundedRectangle (well.expanded (1.0f), 11.0f, 1.0f);
        }

        // Without art the lower half gets no picture, while the wells and captions are still
        // drawn.
        if (art.dashboard.isValid())
            g.drawImage (art.dashboard, { 0.0f, 0.0f, (float) canvasWidth, (float) canvasHeight });

        for (const auto& caption : captions)
            face::drawLabel (g, caption.text, caption.box, 14.6953125f, face::keyInk.withAlpha (0.8f), 0.08f, 0.0f);
    }

private:
    const lanternfell::SkinArt& art;
};

/** Knob caps and key faces from the art set. */
void paintSpriteKey (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::Image& up, const juce::Image& down,
                     bool isDown, float light)
{
    // Whether the key is down picks the sprite, while the light only decides the glow that is
    // painted on top. A lit key that is up therefore shows the raised sprite with a glow.
    const auto& sprite = isDown ? down : up;

    // A missing sprite falls back to the drawn cap, so the gallery stays usable without the art
    // set.
    if (sprite.isValid())
        g.drawImage (sprite, bounds, juce::RectanglePlacement::centred);
    else
        face::drawButtonCap (g, bounds, isDown ? 1.0f : 0.0f, light);

    // Skips the glow when the light is practically out. The ellipse is inset by 30 percent of the
    // width on each side, so a key 60 pixels wide glows over the middle 24.
    if (light > 0.01f)
    {
        g.setColour (face::accent.withAlpha (0.22f * light));
        g.fillEllipse (bounds.reduced (bounds.getWidth() * 0.3f));
    }
}

/** A key drawn with the art set's key sprites. */
class SpriteKeyPainter final : public face::KeyPainter
{
public:
    explicit SpriteKeyPainter (const lanternfell::SkinArt& artToUse) : art (artToUse) {}

    void paintKey (juce::Graphics& g, const face::PushButton&, juce::Rectangle<float> b, bool down, float light) override
    {
        paintSpriteKey (g, b, art[Sprite::keyUp], art[Sprite::keyDown], down, light);
    }

private:
    // Not owned: the painter belongs to its button, and the art must still be there whenever that
    // button paints.
    const lanternfell::SkinArt& art;
};

/** Every control of the face, placed and set into its states. */
class Gallery : public juce::Component
{
public:
    explicit Gallery (const lanternfell::SkinArt& skinArt) : art (skinArt), picture (skinArt)
    {
        setSize (canvasWidth, canvasHeight);
        // Added first, so that it lies behind the controls that the two place functions add after
        // it.
        addAndMakeVisible (picture);
        picture.setBounds (getLocalBounds());
        placeOnTheFace();
        placeTheBoard();
    }

    ~Gallery() override
    {
        rings.clear(); // before the knobs they follow
    }

    /** Components the shots hover over, by name. */
    std::map<juce::String, juce::Component*> hoverTargets;

private:
    // Creates a control, shows it over those added before and keeps it in the owned list. The
    // returned reference stays valid when that list grows, because only the pointers move and not
    // the controls.
    template <typename Widget, typename... Args>
    Widget& make (Args&&... args)
    {
        auto widget = std::make_unique<Widget> (std::forward<Args> (args)...);
        auto& ref = *widget;
        addAndMakeVisible (ref);
        owned.push_back (std::move (widget));
        return ref;
    }

    // Places a knob by its centre and gives it a ring when the radius is above 0. The ring is then
    // the last entry in the list, which placeTheBoard() relies on to find the one it wants
    // hovered.
    face::ArtKnob& knob (Sprite sprite, face::KnobPointer pointer, juce::Point<float> centre, float side,
                         float value, float ringRadius, float ringWidth)
    {
        auto& k = make<face::ArtKnob> (art[sprite], pointer);
        k.setBounds (squareAt (centre, side));
        k.setValue (value);

        if (ringRadius > 0.0f)
        {
            // Rings are kept apart from the other controls, so that the destructor can drop them
            // while their knobs still exist.
            rings.push_back (std::make_unique<face::KnobRing> (k, face::accent, ringRadius, ringWidth));
            addAndMakeVisible (*rings.back()); // over the knob: its halo lies on the cap's rim
        }
        return k;
    }

    // Gives the gallery's legends one common look. The reference lets a caller change a single one
    // afterwards, as the preset legend does with its title colour.
    face::Legend& legend (juce::Rectangle<int> bounds, const juce::String& title, const juce::String& value)
    {
        auto& l = make<face::Legend> (21.226563f);
        l.setBounds (bounds);
        l.setTexts (title, value);
        l.highlightColour = juce::Colour (0x22ffffff);
        l.shadowColour = juce::Colour (0xc0000000);
        l.scaleToFit = true;
        return l;
    }

    // Makes a square key in its default state. Callers then set the painter, the on state or the
    // enabled state through the reference.
    face::PushButton& key (juce::Point<float> centre, float side, const juce::String& word)
    {
        auto& k = make<face::PushButton> (word);
        k.setBounds (squareAt (centre, side));
        return k;
    }

    // Text only: the caption is not a component but an entry that the picture paints along with
    // its artwork.
    void caption (juce::Rectangle<float> box, const juce::String& text)
    {
        picture.captions.push_back ({ box, text });
    }

    /** The controls where the product's face puts them. */
    void placeOnTheFace()
    {
        // The positions come from the same geometry that the product's layout provides, so a
        // change there moves the controls here as well.
        const auto& geometry = FaceLayout::product().geometry();

        const auto& driveKnob = geometry.driveKnob;
        auto& drive = knob (Sprite::knobDrive, drivePointer, driveKnob.centre, driveKnob.size, 0.62f, driveKnob.ringRadius,
                            driveKnob.ringWidth);
        // The keys of this map become part of the file names of the hover shots, here
        // hover-drive-knob-x2.png.
        hoverTargets["drive-knob"] = &drive;

        // Indexed by the knob's place in the geometry, so it needs at least as many values as
        // there are tone knobs.
        const float toneValues[] = { 0.35f, 0.5f, 0.8f };
        for (size_t i = 0; i < geometry.toneKnobs.size(); ++i)
        {
            const auto& tone = geometry.toneKnobs[i];
            knob (Sprite::knobTone, tonePointer, tone.centre, tone.size, toneValues[i], tone.ringRadius, tone.ringWidth);
        }

        const auto keySide = geometry.keySize;
        for (size_t i = 0; i < geometry.filterKeys.size(); ++i)
        {
            auto& filter = key (geometry.filterKeys[i], keySide, i == 0 ? "HPF" : "LPF");
            filter.setPainter (std::make_unique<SpriteKeyPainter> (art));
            // One filter key is off and the other on, so that both states are seen side by side on
            // the face.
            filter.setOn (i == 1, false);
        }

        for (size_t i = 0; i < geometry.switchKeys.size(); ++i)
        {
            // Slightly smaller than the filter keys: a key size of 50 gives a side of 46. These
            // keys keep the button's own painter.
            auto& rig = key (geometry.switchKeys[i], keySide * 0.92f, "Rig");
            rig.setOn (i == 0 || i == 2, false);
        }

        for (size_t i = 0; i < geometry.wiperKeys.size(); ++i)
            key (geometry.wiperKeys[i], geometry.wiperKeySize, "Wiper").setOn (i == 1, false);

        key (geometry.learnGateKey, geometry.learnGateSize, "Learn");

        meterAt (geometry.inputMeter, -24.0f);
        meterAt (geometry.outputMeter, 3.0f);

        // One pass for each side. The fader takes its width from the geometry and its height from
        // the column, and stays centred in that column.
        for (const auto input : { true, false })
        {
            auto& fader = make<face::ColumnFader> (art[Sprite::faderCap]);
            const auto box = input ? geometry.inputFaderColumn : geometry.outputFaderColumn;
            fader.setBounds (box.withSizeKeepingCentre (geometry.faderWidth, box.getHeight()).toNearestInt());
            fader.capSize = 30.0f;
            fader.capAspect = 0.62f;
            fader.unit = 0.6f;
            fader.glowColour = face::accent;
            fader.setValue (input ? 0.5f : 0.72f);
        }

        for (const auto gate : { true, false })
        {
            auto& fader = make<face::ColumnFader> (art[Sprite::faderCap]);
            // These two lie on their side, so their length comes from the width of the box in the
            // geometry.
            fader.horizontal = true;
            fader.setBounds ((gate ? geometry.gateFader : geometry.limiterFader).toNearestInt());
            fader.capSize = 15.0f;
            fader.capAspect = 0.8f;
            fader.unit = 0.5f;
            fader.tickCount = 0;
            fader.setValue (gate ? 0.3f : 0.85f);
        }

        // The titles, values and positions are parallel arrays, read with the same index as the
        // geometry's sliders. Each needs an entry for every slider there.
        const char* sliderTitles[] = { "Reverb", "Delay", "Cab" };
        const char* sliderValues[] = { "Plate", "1/8", "4x12 Closed" };
        const float sliderAt[] = { 0.45f, 0.3f, 0.0f };
        for (size_t i = 0; i < geometry.sliders.size(); ++i)
        {
            auto& slider = make<face::PlateSlider>();
            const auto track = geometry.sliders[i];
            // Makes the control 26 pixels longer than its track at either end: a track 200 wide
            // gets a control of 252, still centred on the track.
            slider.setBounds (track.withSizeKeepingCentre (track.getWidth() + 52.0f, geometry.sliderHeight)
                                  .toNearestInt());
            slider.thumb = art[Sprite::sliderCap];
            slider.thumbSize = 22.0f;
            // Turns the cap sprite by a quarter turn.
            slider.thumbAngle = juce::MathConstants<float>::halfPi;
            slider.fillStart = face::accent.withAlpha (0.5f);
            slider.fillEnd = face::accent;
            slider.glowColour = face::accent;

            // The third slider is the stepped one. It gets its position from setStep(), so its
            // entry in the position array is not read. The step count is set before the step is
            // chosen.
            if (i == 2)
            {
                slider.stepCount = 6;
                slider.fillEnd = face::warm;
                slider.setStep (2, false);
            }
            else
                slider.setValue (sliderAt[i]);

            if (i == 0)
                hoverTargets["plate-slider"] = &slider;

            const auto legendY = geometry.sliderLegendY[i];
            // The legend is 28 high and centred on the given line: for a line at 500 it runs from
            // 486 to 514.
            auto& l = legend (juce::Rectangle<float> (track.getX(), legendY - 14.0f, track.getWidth(), 28.0f).toNearestInt(),
                              sliderTitles[i], sliderValues[i]);
            l.setMarked (i == 1);
            if (i == 0)
                hoverTargets["legend"] = &l;
        }

        // Keeps the centre of the preset rectangle but not its size, which is fixed at 120 x 28.
        auto& preset = legend (geometry.presetRect.toNearestInt().withSizeKeepingCentre (120, 28), "Preset",
                               "Crunch");
        preset.titleColour = face::accentSoft;
        legend (geometry.spareRect.toNearestInt(), "Cab", "IR").scaleToFit = true;
        legend (geometry.loadRect.toNearestInt(), "DSP", "12 %");

        // One level for each lamp, so it has to hold at least lampCount entries.
        const float lampLevels[] = { 1.0f, 0.35f, 0.0f, 0.8f };
        for (int i = 0; i < lanternfell::lampCount; ++i)
        {
            const auto level = lampLevels[i];
            // The level is captured by value, because the lamp calls this function long after the
            // loop variable is gone.
            auto& lamp = make<face::Lamp> (art.lamps[(size_t) i], [level] { return level; }, 1000.0, 500.0);
            lamp.setBounds (geometry.lamps[(size_t) i].toNearestInt());
        }

        auto& emblem = make<face::Emblem>();
        juce::Path outline;
        // Joins the geometry's points into a closed outline, where the first point starts the path
        // and the others add lines to it.
        for (size_t i = 0; i < geometry.emblemOutline.size(); ++i)
        {
            const auto p = geometry.emblemOutline[i];
            if (i == 0)
                outline.startNewSubPath (p);
            else
                outline.lineTo (p);
        }
        outline.closeSubPath();
        // The hit shape and the badge rectangle are both handed over in face coordinates, not
        // relative to the emblem's own corner. The component's bounds are the outline's box
        // rounded outwards.
        emblem.hitShape = outline;
        emblem.badgeRect = geometry.emblemRect.reduced (14.0f);
        emblem.light = juce::Colour (0xffa58bff);
        emblem.setBounds (outline.getBounds().getSmallestIntegerContainer());
        emblem.glow.position = 0.0f;
        hoverTargets["emblem"] = &emblem;
    }

    // The level is copied into the meter's source function, which is still called after this
    // function has returned.
    void meterAt (juce::Rectangle<float> box, float db)
    {
        make<face::SegmentMeter> ([db] { return db; }).setBounds (box.toNearestInt());
    }

    /** The specimen board: each control in each state, in rows. */
    void placeTheBoard()
    {
        constexpr float captionHeight = 18.0f;
        // Books a caption at the foot of a cell and returns the room left above it for the
        // control. A cell at y 20 with a height of 120 has its caption from 122 to 140 and leaves
        // 20 to 118, a gap of 4 between them.
        const auto cell = [&] (float x, float y, float w, float h, const juce::String& text)
        {
            caption ({ x, y + h - captionHeight, w, captionHeight }, text);
            return juce::Rectangle<float> (x, y, w, h - captionHeight - 4.0f);
        };

        // Row 1: knobs, keys.
        picture.wells.push_back ({ 16.0f, 14.0f, 804.0f, 130.0f });
        const std::pair<float, const char*> knobStates[] = { { 0.0f, "Knob 0" }, { 0.5f, "Knob 0.5" }, { 1.0f, "Knob 1" } };
        // The running left edge of the row. Each block moves it on by its cell's width plus a gap,
        // so a new specimen pushes the later ones to the right, and the well behind them has a
        // fixed width.
        float x = 26.0f;
        for (const auto& [value, text] : knobStates)
        {
            const auto box = cell (x, 20.0f, 96.0f, 120.0f, text);
            knob (Sprite::knobTone, tonePointer, box.getCentre(), 62.0f, value, 38.0f, 2.2f);
            x += 100.0f;
        }
        {
            const auto box = cell (x, 20.0f, 96.0f, 120.0f, "Hover ring");
            knob (Sprite::knobTone, tonePointer, box.getCentre(), 62.0f, 0.7f, 38.0f, 2.2f);
            // Must directly follow the knob() call, as it takes the newest ring. The ring is only
            // remembered here, and pose() brings it into its hovered state.
            hoveredRing = rings.back().get();
            x += 100.0f;
        }
        {
            const auto box = cell (x, 20.0f, 96.0f, 120.0f, "Stepped");
            auto& stepped = knob (Sprite::knobTone, tonePointer, box.getCentre(), 62.0f, 0.43f, 38.0f, 2.2f);
            // Rounds to quarters: 0.43 times 4 is 1.72, which rounds to 2 and gives 0.5.
            stepped.snap = [] (float v) { return std::round (v * 4.0f) / 4.0f; };
            x += 100.0f;
        }
        {
            const auto box = cell (x, 20.0f, 96.0f, 120.0f, "No sprite");
            // Made directly, since knob() takes its image from the art set. A null image shows how
            // the knob looks without a sprite, and there is no ring.
            auto& bare = make<face::ArtKnob> (juce::Image(), tonePointer);
            bare.setBounds (squareAt (box.getCentre(), 62.0f));
            bare.setValue (0.3f);
            x += 100.0f;
        }
        {
            const auto box = cell (x, 20.0f, 180.0f, 120.0f, "Drive cap");
            // A ring radius of 0 makes knob() leave out the ring, so the cap is seen alone.
            knob (Sprite::knobDrive, drivePointer, box.getCentre(), 92.0f, 0.25f, 0.0f, 0.0f);
        }

        picture.wells.push_back ({ 836.0f, 14.0f, 820.0f, 130.0f });
        x = 846.0f;
        // One row of the key specimens. The on, enabled and sprite fields are applied in the loop
        // below, while press only puts the key on the list that pose() works through.
        struct KeyState
        {
            const char* text;
            bool on;
            bool press;
            bool enabled;
            bool sprite;
        };
        for (const auto& state : { KeyState { "Off", false, false, true, false }, { "On", true, false, true, false },
                                   { "Pressed", false, true, true, false }, { "Disabled", true, false, false, false },
                                   { "Key up", false, false, true, true }, { "Key down", true, false, true, true },
                                   { "Key pressed", false, true, true, true } })
        {
            // Each key takes 114 pixels, so the seven of them end at 1640, inside the well that
            // reaches to 1656.
            const auto box = cell (x, 20.0f, 110.0f, 120.0f, state.text);
            auto& k = key (box.getCentre(), 62.0f, state.text);

            if (state.sprite)
                k.setPainter (std::make_unique<SpriteKeyPainter> (art));

            k.setOn (state.on, false);
            k.setEnabled (state.enabled);

            // The press needs a mouse event, and pose() sends it after the window has been shown.
            if (state.press)
                pressedKeys.push_back (&k);

            x += 114.0f;
        }

        // Row 2: word keys, legends, name tag.
        picture.wells.push_back ({ 16.0f, 154.0f, 1640.0f, 100.0f });
        x = 30.0f;
        struct WordState
        {
            const char* caption;
            const char* word;
            bool active;
            bool enabled;
            const char* flash;
        };
        for (const auto& state : { WordState { "Word key", "Save", false, true, "" },
                                   { "Hover", "Rename", false, true, "" },
                                   { "Active", "Bypass", true, true, "" },
                                   { "Flash", "Copy", false, true, "Copied" },
                                   { "Disabled", "Remove", false, false, "" },
                                   { "Long word", "Extraordinarily long", false, true, "" } })
        {
            const auto box = cell (x, 170.0f, 120.0f, 70.0f, state.caption);
            auto& word = make<face::WordKey> (state.word);
            word.setBounds (box.withSizeKeepingCentre (100.0f, 30.0f).toNearestInt());
            word.active = state.active;
            word.setEnabled (state.enabled);

            if (*state.flash != 0)
                word.flash (state.flash, 1000000);

            // Compared as a juce::String, because comparing the two character pointers would
            // compare addresses and not the text.
            if (juce::String (state.caption) == "Hover")
                hoverTargets["word-key"] = &word;

            x += 128.0f;
        }

        // A fixed start to the right of the word keys, whose six cells of 128 end at 798. A
        // seventh word key would run into the legends.
        x = 808.0f;
        {
            const auto box = cell (x, 170.0f, 200.0f, 70.0f, "Legend");
            legend (box.toNearestInt(), "Gain", "6.5");
            x += 206.0f;
        }
        {
            const auto box = cell (x, 170.0f, 200.0f, 70.0f, "Marked, lit");
            auto& lit = legend (box.toNearestInt(), "Delay", "1/4");
            lit.setMarked (true);
            lit.flash (1000000);
            x += 206.0f;
        }
        {
            const auto box = cell (x, 170.0f, 170.0f, 70.0f, "Squeezed to fit");
            // The text is deliberately long for its 170 pixels, to show the scaling that legend()
            // switches on.
            legend (box.toNearestInt(), "Cabinet", "4x12 Vintage 30 Closed");
            x += 176.0f;
        }
        {
            const auto box = cell (x, 170.0f, 270.0f, 70.0f, "Name tag");
            auto& tag = make<face::NameTag>();
            // The tag is given a point and not a rectangle: showAt() places it, so there is no
            // setBounds() here.
            tag.showAt (box.getCentre(), "Drive  6.2");
        }

        // Row 3: sliders, faders, meters, lamps, a sheet.
        picture.wells.push_back ({ 16.0f, 264.0f, 1640.0f, 144.0f });
        x = 30.0f;
        // The first entry names std::tuple so that the type of the whole list can be deduced, and
        // the plain braces after it are converted to that type.
        for (const auto& [text, steps, sprite] : { std::tuple { "Plate slider", 0, true }, { "Stepped", 5, true },
                                                   { "No sprite", 0, false } })
        {
            const auto box = cell (x, 280.0f, 250.0f, 60.0f, text);
            auto& slider = make<face::PlateSlider>();
            slider.setBounds (box.withSizeKeepingCentre (240.0f, 32.0f).toNearestInt());
            slider.thumb = sprite ? art[Sprite::sliderCap] : juce::Image();
            slider.thumbSize = sprite ? 22.0f : 20.0f;
            slider.thumbAngle = sprite ? juce::MathConstants<float>::halfPi : 0.0f;
            slider.fillStart = face::accent.withAlpha (0.5f);
            slider.fillEnd = steps > 0 ? face::warm : face::accent;
            slider.stepCount = steps;
            // A slider with steps is placed by its step number and one without by a value from 0
            // to 1. The step count has to be set first.
            if (steps > 0)
                slider.setStep (3, false);
            else
                slider.setValue (0.6f);
            x += 256.0f;
        }
        // Back to the left edge: the faders go below the sliders in the same well, from y 340 on.
        x = 30.0f;
        // Const, so that its address has the same pointer type as the addresses of the art set's
        // sprites in the list below.
        const juce::Image noSprite;
        for (const auto& [text, sprite, value] : { std::tuple { "Fader, turned", &art[Sprite::faderCap], 0.7f },
                                                   { "Fader, no sprite", &noSprite, 0.4f },
                                                   { "Fader, light cap", &art[Sprite::faderCapLight], 0.25f } })
        {
            // Without a sprite the cap is made larger and square, 22 with an aspect of 1 in place
            // of 18 with 0.8.
            const auto bare = ! sprite->isValid();
            const auto box = cell (x, 340.0f, 250.0f, 60.0f, text);
            auto& fader = make<face::ColumnFader> (*sprite);
            fader.horizontal = true;
            fader.setBounds (box.withSizeKeepingCentre (230.0f, 26.0f).toNearestInt());
            fader.capSize = bare ? 22.0f : 18.0f;
            fader.capAspect = bare ? 1.0f : 0.8f;
            fader.unit = 0.6f;
            fader.setValue (value);
            x += 256.0f;
        }

        x = 808.0f;
        for (const auto& [text, db, dots] : { std::tuple { "-30 dB", -30.0f, 12 }, { "-10 dB", -10.0f, 12 },
                                              { "+4 dB", 4.0f, 12 }, { "Silent", -90.0f, 12 } })
        {
            const auto box = cell (x, 272.0f, 60.0f, 132.0f, text);
            // The level gets a name of its own in the capture because C++17 does not let a lambda
            // capture a structured binding directly. It also makes a copy that outlasts the loop.
            auto& meter = make<face::SegmentMeter> ([level = db] { return level; });
            meter.setBounds (box.withSizeKeepingCentre (dots > 0 ? 18.0f : 24.0f, box.getHeight()).toNearestInt());
            meter.dotCount = dots;
            meter.dotSize = 7.0f;
            x += 64.0f;
        }

        for (const auto& [text, level, sprite] : { std::tuple { "Lamp lit", 1.0f, 0 }, { "Lamp dim", 0.35f, 3 },
                                                   { "Disc lit", 1.0f, -1 }, { "Disc off", 0.0f, -1 } })
        {
            const auto box = cell (x, 272.0f, 76.0f, 132.0f, text);
            // A sprite number of 0 or more is an index into the lamp art. The value -1 stands for
            // no art and passes a null image, for the lamps captioned as discs.
            auto& lamp = make<face::Lamp> (sprite >= 0 ? art.lamps[(size_t) sprite] : juce::Image(),
                                           [value = level] { return value; }, 1000.0, 500.0);
            lamp.setBounds (squareAt (box.getCentre(), 30.0f));
            lamp.diameter = 16.0f;
            lamp.colour = juce::Colour (0xff58ff8a);
            x += 80.0f;
        }

        {
            // Placed at a fixed x, not at the running one: the lamps' last cell ends at 1380,
            // exactly where this one begins.
            const auto box = cell (1380.0f, 272.0f, 266.0f, 132.0f, "Sheet");
            // The label is set up completely before it is moved into the sheet, as the local
            // pointer is null after that.
            auto content = std::make_unique<juce::Label> ("sheet", "SAVED TO THE FACTORY SET");
            content->setFont (juce::Font (13.0f));
            content->setJustificationType (juce::Justification::centred);
            content->setColour (juce::Label::textColourId, face::keyInk);
            content->setSize (190, 40);
            auto& sheet = make<face::Sheet> (std::move (content));
            sheet.setBounds (box.toNearestInt());
        }
    }

public:
    /** Puts the states that a mouse would make: the pressed keys and the hovered ring. */
    void pose()
    {
        for (auto* k : pressedKeys)
        {
            // A made-up left click in the middle of the key, counted as one click and not dragged.
            // No mouse-up follows, so the key stays held for the shots.
            const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), k->getLocalBounds().getCentre().toFloat(),
                                          juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, k, k,
                                          juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
            k->mouseDown (press);
        }

        // Feeds the ring a clock of its own in steps of 33, from 1000 to 2947, so the hover
        // animation runs through at once without waiting. The list may have left no ring to hover,
        // hence the null test.
        for (int i = 0; i < 60 && hoveredRing != nullptr; ++i)
            hoveredRing->tick (true, 1000.0 + i * 33.0);
    }

private:
    const lanternfell::SkinArt& art;
    GalleryPicture picture;
    // Owns the controls that make() created. The pointers in the hover map and in the list of
    // pressed keys point into it and own nothing.
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<std::unique_ptr<face::KnobRing>> rings;
    std::vector<face::PushButton*> pressedKeys;
    // Points at a ring owned by the list above, or is null until placeTheBoard() has chosen one.
    face::KnobRing* hoveredRing = nullptr;
};

//==============================================================================
class GalleryWindow : public juce::DocumentWindow
{
public:
    explicit GalleryWindow (const lanternfell::SkinArt& art)
        : juce::DocumentWindow ("Face gallery", juce::Colours::black, juce::DocumentWindow::closeButton, true)
    {
        setUsingNativeTitleBar (true);
        auto* gallery = new Gallery (art);
        // The window takes over the raw pointer and deletes the gallery with itself. The second
        // argument makes the window fit the content's size.
        setContentOwned (gallery, true);
        setResizable (false, false);
        setTopLeftPosition (0, 0);
        setVisible (true);
        // Comes last, when the gallery has its size and is on the screen, since the presses are
        // aimed at the middle of each key's bounds.
        gallery->pose();
    }

    // The constructor is the one place where the content is set, and it is a Gallery, so the cast
    // result can be dereferenced while the window lives.
    Gallery& gallery() { return *dynamic_cast<Gallery*> (getContentComponent()); }

    void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};

/** Writes the shots one after another, with time between them for the mouse to arrive. */
class ShotSequence : private juce::Timer
{
public:
    ShotSequence (Gallery& g, juce::File folder) : gallery (g), out (std::move (folder))
    {
        out.createDirectory();
        // Copies the map into a vector so that a step number can pick a target by index. The map
        // is sorted, so the order is by name and drive-knob comes first.
        for (const auto& [name, target] : gallery.hoverTargets)
            hovers.push_back ({ name, target });
        // The first step waits longer than the later ones, to give the new window time to appear.
        startTimer (1500);
    }

private:
    void write (const juce::Image& image, const juce::String& name)
    {
        const auto file = out.getChildFile (name + ".png");
        // An existing file would otherwise be written on from its end, and a viewer would go on
        // showing the old picture.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
        std::printf ("%s\n", file.getFullPathName().toRawUTF8());
    }

    /** How long a repaint of the whole face takes, its picture cached, at each scale. */
    void reportFrameTimes()
    {
        for (const auto scale : { 1.0f, 2.0f })
        {
            constexpr int frames = 20;
            const auto start = juce::Time::getMillisecondCounterHiRes();

            // The snapshots themselves are thrown away, as only the time for making them counts.
            // It is averaged over 20 repaints to even out single slow ones.
            for (int i = 0; i < frames; ++i)
                (void) gallery.createComponentSnapshot (gallery.getLocalBounds(), true, scale);

            const auto perFrame = (juce::Time::getMillisecondCounterHiRes() - start) / frames;
            std::printf ("whole face at scale %.0f: %.1f ms a frame\n", (double) scale, perFrame);
        }
    }

    void timerCallback() override
    {
        // Step 0 takes the still pictures. After that each target has two steps, an odd one that
        // moves the pointer there and an even one that takes the shot: steps 1 and 2 serve target
        // 0, steps 3 and 4 target 1. With five targets, step 11 fits neither branch and ends the
        // program.
        if (step == 0)
        {
            write (gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 1.0f), "gallery-x1");
            write (gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 2.0f), "gallery-x2");
            // The two crops split the canvas at y 418, into the face below and the specimen board
            // above. At scale 2 they come out 3344 pixels wide.
            write (gallery.createComponentSnapshot ({ 0, 418, 1672, 523 }, true, 2.0f), "face-x2");
            write (gallery.createComponentSnapshot ({ 0, 0, 1672, 418 }, true, 2.0f), "board-x2");
            reportFrameTimes();
        }
        else if (step % 2 == 1 && (size_t) (step / 2) < hovers.size())
        {
            const auto* target = hovers[(size_t) (step / 2)].second;
            // The pointer moves there, and the window hears of it as the X server would tell it.
            const auto centre = target->getScreenBounds().getCentre();
            juce::Desktop::setMousePosition (centre);

            // The peer is null while the gallery is on no window. The event needs coordinates
            // relative to the window, so the screen position is converted first.
            if (auto* peer = gallery.getPeer())
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                        peer->globalToLocal (centre.toFloat()), {},
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        }
        else if ((size_t) ((step - 1) / 2) < hovers.size())
        {
            const auto& [name, target] = hovers[(size_t) ((step - 1) / 2)];
            // Adds 40 pixels around the control so that a glow beyond its edge is in the picture,
            // and cuts that off at the canvas. The targets are direct children of the gallery, so
            // their bounds are already in its coordinates.
            const auto area = target->getBounds().expanded (40).getIntersection (gallery.getLocalBounds());
            write (gallery.createComponentSnapshot (area, true, 2.0f), "hover-" + name + "-x2");
        }
        else
        {
            stopTimer();
            juce::JUCEApplication::quit();
            // Leaves before the lines below, which would start the timer again.
            return;
        }

        ++step;
        // Replaces the longer first interval, and gives a control time to react to the pointer
        // before the next step takes its picture.
        startTimer (700);
    }

    // Belongs to the window, so this sequence must be destroyed before the window is.
    Gallery& gallery;
    juce::File out;
    std::vector<std::pair<juce::String, juce::Component*>> hovers;
    int step = 0;
};

class GalleryApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "facegallery"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        auto root = juce::File (SORRELWICK_BUILD_FACTORY_ROOT);
        juce::File shots;

        // Stops one short of the end because each flag needs a value after it, so a flag in last
        // place is ignored. When a flag is repeated, the last one counts.
        for (int i = 0; i + 1 < args.size(); ++i)
        {
            if (args[i] == "--factory-root")
                root = juce::File::getCurrentWorkingDirectory().getChildFile (args[i + 1]);
            else if (args[i] == "--shots")
                shots = juce::File::getCurrentWorkingDirectory().getChildFile (args[i + 1]);
        }

        lanternfell::Skin skin;
        skin.name = "SorrelwickAmp";
        skin.artEnvironmentVariable = "SORRELWICK_ART_DIR";
        // Loaded into the member before the window is made, because the gallery and its painters
        // keep references to it.
        art = lanternfell::loadSkinArt (skin, ProductFolders ("SorrelwickAmp", root, root));

        if (! art.dashboard.isValid())
            std::fprintf (stderr, "facegallery: no face art under %s\n", root.getFullPathName().toRawUTF8());

        window = std::make_unique<GalleryWindow> (art);

        // Without --shots the folder is still the default File, no sequence is made, and the
        // window stays open until it is closed.
        if (shots != juce::File())
            sequence = std::make_unique<ShotSequence> (window->gallery(), shots);
    }

    void shutdown() override
    {
        // The sequence goes first, since its timer uses the gallery that the window owns.
        sequence.reset();
        window.reset();
    }

private:
    // Declared before the window and the sequence, so that it is destroyed after both of them.
    lanternfell::SkinArt art;
    std::unique_ptr<GalleryWindow> window;
    std::unique_ptr<ShotSequence> sequence;
};
} // namespace

START_JUCE_APPLICATION (GalleryApplication)
