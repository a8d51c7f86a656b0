#include "panel/LanternfellEditor.h"

#include "core/FaceLayout.h"
#include "core/ParameterIds.h"
#include "core/Skin.h"
#include "core/SorrelwickProduct.h"
#include "core/channels/ChannelEngine.h"
#include "core/prefs/Preferences.h"
#include "core/settings/SettingsStore.h"
#include "core/ui/MissingFileBanner.h"
#include "drive/GpuLog.h"
#include "face/Drawing.h"
#include "face/LabelFont.h"
#include "face/LearnGlass.h"
#include "face/Opaque.h"
#include "face/Palette.h"
#include "face/SkinArt.h"
#include "panel/Dashboard.h"
#include "panel/EditorFactory.h"
#include "panel/GearRules.h"
#include "panel/ProductPlaces.h"

#include <cstdlib>

namespace tamsvik::lanternfell
{
namespace
{
const Skin& skinOf (AmpProcessor& processor)
{
    if (const auto* s = editorSurfaceOf (processor).getProduct().skin)
        return *s;

    // A product without a skin still gets a face: this product's own.
    static const Skin fallback = sorrelwick::makeSkin (channels::sorrelwickChannels());
    return fallback;
}

/** The skin's scene; none (the windscreen's still view) when the factory is empty or fails. */
std::unique_ptr<Drive> makeDrive (const Skin& skin)
{
    if (skin.makeDrive == nullptr)
        return {};

    try
    {
        return skin.makeDrive();
    }
    catch (...)
    {
        return {};
    }
}

int gearPositions (const Skin& skin)
{
    return skin.channelSet != nullptr ? juce::jmax (1, (int) skin.channelSet->channels.size() / 2) : 3;
}

juce::Rectangle<int> squareAt (juce::Point<float> centre, float side)
{
    return face::centredRect (centre, side, side);
}

void drawFittedSprite (juce::Graphics& g, const juce::Image& sprite, juce::Rectangle<float> box)
{
    if (! sprite.isValid())
        return;

    const auto opaque = face::opaqueBounds (sprite);
    const auto target = face::fitToOpaque (sprite, box);

    if (opaque.isEmpty() || target.isEmpty())
        return;

    g.drawImage (sprite, target.getX(), target.getY(), target.getWidth(), target.getHeight(), (int) opaque.getX(),
                 (int) opaque.getY(), (int) opaque.getWidth(), (int) opaque.getHeight());
}

void drawHoverRing (juce::Graphics& g, juce::Rectangle<float> box, bool round)
{
    juce::Path outline;

    if (round)
        outline.addEllipse (box.reduced (2.0f).withWidth (juce::jmax (0.0f, box.getWidth() - 4.0f)));
    else
        outline.addRoundedRectangle (box.reduced (2.0f), 4.0f);

    face::drawGlowStroke (g, outline, face::warmVeil);
}

/** A word in the label font centred on a point, squeezed about it when wider than maxWidth. */
void drawFittedWord (juce::Graphics& g, const juce::String& word, juce::Point<float> centre, float height,
                     float kerning, float maxWidth, juce::Colour colour)
{
    const auto squeeze = Dashboard::squeezeFor (word, height, kerning, maxWidth);
    const juce::Graphics::ScopedSaveState saved (g);

    if (squeeze < 1.0f)
        g.addTransform (juce::AffineTransform::scale (squeeze, 1.0f, centre.x, centre.y));

    face::drawLabel (g, word, juce::Rectangle<float> (maxWidth / juce::jmax (squeeze, 0.01f) + 40.0f, height * 1.4f).withCentre (centre),
                     height, colour, kerning, 0.0f);
}
} // namespace

//==============================================================================
LanternfellEditor::LanternfellEditor (AmpProcessor& ampProcessor)
    : face::Console (editorSurfaceOf (ampProcessor), std::make_unique<Dashboard> (skinOf (ampProcessor)), makePlaces (skinOf (ampProcessor)),
                     makeLook (skinOf (ampProcessor))),
      skin (&skinOf (ampProcessor)),
      windscreen (std::make_unique<Windscreen> (makeDrive (*skin))),
      gearLever (*skin, gearPositions (*skin)),
      gateFader (skinArt (*skin)[Sprite::faderCapLight]),
      limiterFader (skinArt (*skin)[Sprite::faderCapLight])
{
    const auto& table = skin->faceLayout();
    const auto L = [&table] (int offset) { return table.at (offset); };

    for (auto& value : screenRect)
        value.store (0);

    // The monitor's place is where the missing-file banner may sit; its clicks
    // go through to the canvas, which opens the SCREEN menu.
    monitor.getProperties().set (ui::MissingFileBanner::roomProperty, true);
    monitor.setInterceptsMouseClicks (false, false);

    // What construction changes is one step of the history.
    const SnapshotManager::Batch batch (surface.getSnapshots());

    buildKeys();
    buildRings();

    canvas.addAndMakeVisible (*windscreen, 0);
    face::place (*windscreen, table.rectAt (faceplace::windscreen));
    glassClicks.onRightClick = [this]
    {
        getNameTag().showAt ({}, {});
        juce::PopupMenu menu;
        addWindowSections (menu);
        showMenuAt (std::move (menu), nullptr);
    };
    windscreen->addMouseListener (&glassClicks, false);

    canvas.addAndMakeVisible (gearLever);
    face::place (gearLever, table.rectAt (faceplace::leverBounds));
    gearLever.onDetent = [this] (int gear)
    {
        if (channels != nullptr)
            selectChannel (channels->lastPlayedInPair (gears::channelFor (gear, false)));
    };
    gearLever.onRelease = [this] { bindToneKnobs(); };

    turboKey.latching = false;
    turboKey.paintFace = [this] (juce::Graphics& g, juce::Rectangle<float> r, bool on, float)
    {
        const auto& art = skinArt (*skin);
        const auto box = face::fitToOpaque (art[on ? Sprite::turboDown : Sprite::turboUp], r);
        drawFittedSprite (g, art[on ? Sprite::turboDown : Sprite::turboUp], r);

        if (turboKey.isMouseOver() && turboKey.isEnabled())
            drawHoverRing (g, box, true);
    };
    turboKey.onClick = [this] { selectChannel (gears::turboToggled (activeChannel())); };
    turboKey.onPopup = [this] (const juce::MouseEvent&)
    {
        juce::PopupMenu menu;
        addBoostLevels (menu);
        showMenuAt (std::move (menu), &turboKey);
    };
    canvas.addAndMakeVisible (turboKey);
    turboKey.setBounds (squareAt (table.pointAt (faceplace::turboKey), L (faceplace::turboKeySize)));

    gateFader.tickCount = 6;
    gateFader.highlightedTick = 4;
    bindFader (gateFader, table.rectAt (faceplace::gateFader), ids::gateThreshold, ids::gateOn, -70.0f, -40.0f,
               [this] { showGateMenu(); }, "GATE");
    limiterFader.tickCount = 6;
    limiterFader.highlightedTick = -1;
    bindFader (limiterFader, table.rectAt (faceplace::limiterFader), ids::limiterCeiling, ids::limiterOn, -3.0f, -0.1f,
               [this] { showOutputMenu(); }, "LIMITER");

    navHeader.speedSource = [this] { return speedKmh(); };
    canvas.addAndMakeVisible (navHeader);
    face::place (navHeader, table.rectAt (faceplace::header));

    if (const auto speedBox = table.rectAt (faceplace::speedReadout); speedBox.getWidth() > 0.0f && speedBox.getHeight() > 0.0f)
    {
        speedHud.speedSource = navHeader.speedSource;
        navHeader.showSpeed = false;
        canvas.addAndMakeVisible (speedHud);
        face::place (speedHud, speedBox);
    }

    canvas.addAndMakeVisible (monitor);
    face::place (monitor, table.rectAt (faceplace::screen));
    setMonitorMode (screenSettings::monitorModeFor ((int) readSetting ("screen", skin->number)));

    if (L (faceplace::learnGateSize) > 0.0f)
    {
        learnGateKey.latching = false;
        learnGateKey.paintFace = [this] (juce::Graphics& g, juce::Rectangle<float> r, bool on, float)
        {
            // Off, it shows the TURBO key's raised face; on or while learning, the pressed one.
            const auto& art = skinArt (*skin);
            const auto& sprite = art[on || isLearningGate() ? Sprite::turboDown : Sprite::turboUp];
            drawFittedSprite (g, sprite, r);

            if (learnGateKey.isMouseOver() && learnGateKey.isEnabled())
                drawHoverRing (g, face::fitToOpaque (sprite, r), true);
        };
        learnGateKey.onClick = [this] { learnGate(); };
        canvas.addAndMakeVisible (learnGateKey);
        learnGateKey.setBounds (squareAt (table.pointAt (faceplace::learnGateKey), L (faceplace::learnGateSize)));
    }

    if (L (faceplace::wiperKeySize) > 0.0f)
    {
        wipers = screenSettings::wipersFor ((int) readSetting ("wipers", 1));
        static const char* const words[] = { "OFF", "INT", "LO", "HI" };

        for (int i = 0; i < 4; ++i)
        {
            auto key = std::make_unique<face::PushButton> (words[i]);
            key->latching = false;
            key->paintFace = [this, i] (juce::Graphics& g, juce::Rectangle<float> r, bool on, float)
            { paintWiperKey (g, r, on, i); };
            key->onClick = [this, i] { chooseWipers (i); };
            canvas.addAndMakeVisible (*key);
            key->setBounds (squareAt (table.pointAt (faceplace::wiperKeys + 8 * i), L (faceplace::wiperKeySize)));
            wiperKeys.push_back (std::move (key));
        }

        windscreen->setWipers (wipers);
    }

    canvas.addAndMakeVisible (glassFilm);
    {
        const auto header = table.rectAt (faceplace::header);
        const auto combined = table.rectAt (faceplace::combinedScreen);
        const auto other = combined.getWidth() > 0.0f ? table.rectAt (faceplace::screen) : table.rectAt (faceplace::tuner);
        const auto film = header.isEmpty() ? other : (other.isEmpty() ? header : header.getUnion (other));
        face::place (glassFilm, film);
    }

    if (auto* glass = getLearnGlass())
    {
        // Over the monitor and the film while it shows; the monitor steps aside meanwhile.
        glass->toFront (false);
        onGateLearningChange = [this, glass, header = table.rectAt (faceplace::header), glassArea = table.rectAt (faceplace::learnGlass)]
        {
            learnGateKey.repaint();
            const bool on = glass->isShown();

            if (on == gateLearningShown)
                return;

            gateLearningShown = on;
            monitor.setAlpha (on ? 0.0f : 1.0f);

            if (header.intersects (glassArea))
                navHeader.setAlpha (on ? 0.0f : 1.0f);

            repaint();
        };
    }

    applyChannelVariable();
    bindToneKnobs();

    windscreen->setLabel (surface.editorCaption());
    hostWindscreen();

    windscreen->setHearingProvider ([&s = surface]
    {
        const auto db = s.meters().outputDb.load (std::memory_order_relaxed);
        return worlds::Ear::Heard { db > -90.0f ? juce::Decibels::decibelsToGain (db) : 0.0f, 1.0f };
    });
    windscreen->setListeningProvider ([flag = prefs::litByGuitar (surface.getProduct())]
                                      { return flag != nullptr && flag->load(); });

    // JUCE makes its GLX context with a swap interval of 1, as the windscreen's own does.
    glContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    glContext.setRenderer (this);
    glContext.setComponentPaintingEnabled (true);
    glContext.setContinuousRepainting (false);
    glContext.attachTo (*this);

    windscreen->setFrameRateCap (screenSettings::frameRateFor ((int) readSetting ("landscape_fps", 60)));
    windscreen->setStillProvider ([product = &surface.getProduct(), variable = juce::String (skin->artEnvironmentVariable)]
                                  { return loadArtImage (artFoldersOf (*product), "still.jpg", variable); });

    if (windscreen->getView() == Windscreen::stillView)
        windscreen->takeStill();

    windscreen->setView (screenSettings::landscapeViewFor (readSetting ("landscape", "plains").toString()));
    windscreen->resetFrameStats();
    windscreen->applyView();

    publishScreenRect();
}

LanternfellEditor::~LanternfellEditor()
{
    // The GL thread stops before anything it renders goes.
    windscreen->removeMouseListener (&glassClicks);
    windscreen->finishHostWork();
    glContext.detach();
    glassClicks.onRightClick = nullptr;
    onGateLearningChange = nullptr;

    wiperKeys.clear();
    searchlightKeys.clear();
    knobRings.clear();
    faderAttachments.clear();
}

//==============================================================================
void LanternfellEditor::buildKeys()
{
    const auto& table = skin->faceLayout();

    for (int i = 0; i < 6; ++i)
        getRecallKey (i).paintFace = [this, i] (juce::Graphics& g, juce::Rectangle<float> r, bool on, float)
        {
            const auto& key = getRecallKey (i);
            const auto& art = skinArt (*skin);

            if (key.isMouseOver())
            {
                juce::Path ring;
                const auto radius = skin->faceLayout().at (112);
                ring.addEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (r.getCentre()));
                face::drawGlowStroke (g, ring, face::warmVeil);
            }

            const auto& sprite = art[on ? Sprite::toggleUp : Sprite::toggleDown];

            if (! sprite.isValid())
                return;

            const auto opaque = face::opaqueBounds (sprite);
            const auto scale = opaque.getWidth() > 0.0f ? 20.0f / opaque.getWidth() : 1.0f;
            const auto h = opaque.getHeight() * scale;
            const auto centre = r.getCentre();
            const auto top = on ? centre.y + 10.0f - h : centre.y - 10.0f;
            g.drawImage (sprite, centre.x - 10.0f, top, 20.0f, h, (int) opaque.getX(), (int) opaque.getY(),
                         (int) opaque.getWidth(), (int) opaque.getHeight());
        };

    for (int i = 0; i < 8; ++i)
        getSwitchKey (i).paintFace = [this, i] (juce::Graphics& g, juce::Rectangle<float> r, bool on, float)
        { paintSwitchKey (g, r, on, i); };

    // The searchlights take two of the key row's slots as keys of their own.
    const auto bits = (int) readSetting ("searchlights", 0);
    const auto row = face::placeKeys (getPlaces().switchRow, 6);

    for (int j = 0; j < 2; ++j)
    {
        const auto slot = table.integerAt (288 + 4 * j);

        if (slot < 2 || slot - 2 >= (int) row.centres.size())
            continue;

        auto key = std::make_unique<face::PushButton> (j == 0 ? "SEARCHLIGHT LEFT" : "SEARCHLIGHT RIGHT");
        key->latching = true;
        key->setOn ((bits >> j & 1) != 0, false);
        key->paintFace = [this, left = j == 0] (juce::Graphics& g, juce::Rectangle<float> r, bool on, float)
        {
            const auto& art = skinArt (*skin);
            const auto& sprite = art[on ? Sprite::keyDown : Sprite::keyUp];
            drawFittedSprite (g, sprite, r);
            paintSearchlight (g, sprite.isValid() ? face::fitToOpaque (sprite, r) : r, on, left);
        };
        key->onChange = [this] (bool)
        {
            const auto s = (searchlightKeys[0]->isOn() ? 1 : 0) + (searchlightKeys.size() > 1 && searchlightKeys[1]->isOn() ? 2 : 0);
            storeSetting ("searchlights", s);
            windscreen->setSearchlights (s);
        };
        canvas.addAndMakeVisible (*key);
        const auto side = getPlaces().switchRow.keySize * row.scale;
        key->setBounds (squareAt (row.centres[(size_t) (slot - 2)], side));
        searchlightKeys.push_back (std::move (key));
    }

    if (! searchlightKeys.empty())
        windscreen->setSearchlights (bits & 3);
}

void LanternfellEditor::buildRings()
{
    const auto& table = skin->faceLayout();
    auto ring = std::make_unique<face::KnobRing> (getDriveKnob(), skin->ringColour, table.at (128), table.at (132));
    ring->placeAround (table.pointAt (faceplace::driveKnob), table.at (128), table.at (132));
    canvas.addAndMakeVisible (*ring);
    knobRings.push_back (std::move (ring));

    for (int i = 0; i < 6; ++i)
    {
        auto tone = std::make_unique<face::KnobRing> (getToneKnob (i), skin->ringColour, table.at (148), table.at (152));
        canvas.addChildComponent (*tone);
        knobRings.push_back (std::move (tone));
    }

    layoutChanged (currentLayout());
}

void LanternfellEditor::layoutChanged (const face::FaceLayout& newLayout)
{
    const auto& table = skin->faceLayout();

    if (auto* dashboard = dynamic_cast<Dashboard*> (&getPicture()))
        dashboard->setFace (newLayout);

    for (size_t i = 1; i < knobRings.size(); ++i)
    {
        auto& ring = *knobRings[i];

        if (i - 1 < newLayout.knobs.size())
        {
            const auto scale = newLayout.rowScale;
            ring.placeAround (newLayout.knobs[i - 1].box.getCentre(), table.at (148) * scale, table.at (152) * scale);
            ring.setVisible (true);
        }
        else
        {
            ring.setVisible (false);
        }
    }
}

void LanternfellEditor::bindFader (face::ColumnFader& fader, juce::Rectangle<float> area, const char* id,
                                   const char* switchId, float lo, float hi, std::function<void()> afterChange,
                                   const juce::String& caption)
{
    const auto& table = skin->faceLayout();
    fader.unit = table.at (792);
    fader.capSize = table.at (792) * table.at (faceplace::faderWidth);
    fader.glowColour = look.accentColour;

    auto* p = parameter (id);

    if (p != nullptr)
    {
        const auto toPosition = [lo, hi] (float plain) { return juce::jlimit (0.0f, 1.0f, (plain - lo) / (hi - lo)); };

        auto attachment = std::make_unique<juce::ParameterAttachment> (
            *p, [&fader, toPosition] (float plain)
            {
                const auto position = toPosition (plain);

                if (std::abs (position - fader.getValue()) >= 1.0e-6f)
                {
                    fader.setValue (position);
                    fader.repaint();
                }
            },
            nullptr);

        auto* raw = attachment.get();
        fader.onDragStart = [raw] { raw->beginGesture(); };
        fader.onDragEnd = [raw] (const juce::MouseEvent&) { raw->endGesture(); };
        fader.onValueChange = [raw, lo, hi] (float position) { raw->setValueAsPartOfGesture (lo + (hi - lo) * position); };
        attachment->sendInitialUpdate();
        faderAttachments.push_back (std::move (attachment));
        sayLever (fader, caption, [p] { return p->convertFrom0to1 (p->getValue()); });
    }

    fader.onPopup = [afterChange] (const juce::MouseEvent&) { if (afterChange != nullptr) afterChange(); };

    watchParameter (switchId, [&fader] (float on) { fader.setAlpha (on > 0.5f ? 1.0f : 0.6f); });

    canvas.addAndMakeVisible (fader);
    const auto vertical = area.getWidth() <= area.getHeight();
    fader.horizontal = ! vertical;
    fader.setMouseCursor (vertical ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::LeftRightResizeCursor);

    const auto v = table.at (792) * table.at (faceplace::faderWidth);
    const auto q = table.at (796);
    const auto bounds = vertical ? juce::Rectangle<float> (area.getX() + (area.getWidth() - v) / 2.0f, area.getY() + q, v,
                                                           juce::jmax (0.0f, area.getHeight() - 2.0f * q))
                                 : juce::Rectangle<float> (area.getX() + q, area.getY() + (area.getHeight() - v) / 2.0f,
                                                           juce::jmax (0.0f, area.getWidth() - 2.0f * q), v);
    face::place (fader, bounds);
}

//==============================================================================
void LanternfellEditor::paintSwitchKey (juce::Graphics& g, juce::Rectangle<float> r, bool on, int index)
{
    const auto& art = skinArt (*skin);
    const auto& table = skin->faceLayout();
    const auto& sprite = art[on ? Sprite::keyDown : Sprite::keyUp];
    const auto box = sprite.isValid() ? face::fitToOpaque (sprite, r) : r;
    drawFittedSprite (g, sprite, r);
    const auto idle = skin->inks.ink.withAlpha (juce::jmax (skin->inks.inkAlpha, 0.75f));

    if (index == 0 || index == 1)
    {
        face::drawSweepStrip (g, box, index == 0, on ? skin->inks.lit : idle);
    }
    else if (index == table.integerAt (288) || index == table.integerAt (292))
    {
        paintSearchlight (g, box, on, index == table.integerAt (288));
    }
    else if (table.integerAt (284) != 0)
    {
        const auto& key = getSwitchKey (index);
        const auto q = box.getCentre();
        const auto squeeze = Dashboard::squeezeFor (key.getWord().toUpperCase(), 16.328125f, 0.04f, 0.62f * box.getWidth());
        const juce::Graphics::ScopedSaveState saved (g);

        if (squeeze < 1.0f)
            g.addTransform (juce::AffineTransform::scale (squeeze, 1.0f, q.x, q.y));

        face::EmbossStyle style;
        style.highlight = skin->inks.highlight;
        style.shadow = skin->inks.shadow;
        style.drawIn (g, key.getWord(), { q.x - 40.0f, q.y - 10.0f, 80.0f, 20.0f }, 16.328125f, on ? skin->inks.lit : idle, 0.04f);
    }

    if (getSwitchKey (index).isMouseOver() && getSwitchKey (index).isEnabled())
        drawHoverRing (g, box, false);
}

void LanternfellEditor::paintSearchlight (juce::Graphics& g, juce::Rectangle<float> b, bool on, bool left) const
{
    const auto colour = on ? skin->inks.lit : skin->inks.ink.withAlpha (juce::jmax (skin->inks.inkAlpha, 0.75f));
    const auto o = 0.34f * b.getHeight();
    const auto t = b.getY() + (b.getHeight() - o) / 2.0f;
    const auto u = 0.5f * b.getWidth();
    const auto v = b.getX() + (b.getWidth() - u) / 2.0f;
    const auto w = 0.42f * u;
    const auto a = left ? v + u - w : v + w;
    const auto bx = left ? a + 1.3f * w : v - 0.3f * w;

    juce::Path body;
    body.startNewSubPath (a, t);
    body.cubicTo (bx, t, bx, t + o, a, t + o);
    body.closeSubPath();
    g.setColour (colour);
    g.strokePath (body, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Path beams;
    const auto length = 0.48f * u;

    for (int k = 0; k < 4; ++k)
    {
        const auto y = t + o * (0.12f + 0.76f * (float) k / 3.0f);
        const auto x0 = left ? v : v + u - length;
        beams.startNewSubPath (x0, y);
        beams.lineTo (x0 + length, y);
    }

    g.strokePath (beams, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void LanternfellEditor::paintWiperKey (juce::Graphics& g, juce::Rectangle<float> r, bool on, int index)
{
    const auto& art = skinArt (*skin);
    const auto lit = on || index == wipers;
    const auto& sprite = art[lit ? Sprite::keyDown : Sprite::keyUp];
    drawFittedSprite (g, sprite, r);
    const auto box = sprite.isValid() ? face::fitToOpaque (sprite, r) : r;
    const auto colour = lit ? skin->inks.lit : skin->inks.ink.withAlpha (juce::jmax (skin->inks.inkAlpha, 0.75f));
    drawFittedWord (g, wiperKeys[(size_t) index]->getWord(), box.getCentre(), 13.878906f, 0.04f, 0.7f * box.getWidth(), colour);

    if (wiperKeys[(size_t) index]->isMouseOver())
        drawHoverRing (g, box, false);
}

//==============================================================================
juce::var LanternfellEditor::readSetting (const char* key, const juce::var& fallback) const
{
    return quorvane::appkit::SettingsStore::forProduct (surface.getProduct()).read (key, fallback);
}

void LanternfellEditor::storeSetting (const char* key, const juce::var& value)
{
    quorvane::appkit::SettingsStore::forProduct (surface.getProduct()).set (key, value);
}

void LanternfellEditor::applyChannelVariable()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("ZURER_CHANNEL", {});

    if (text.isNotEmpty() && channels != nullptr)
        selectChannel (screenSettings::channelFromText (text));
}

std::unique_ptr<Drive> LanternfellEditor::newDrive() const
{
    return makeDrive (*skin);
}

void LanternfellEditor::hostWindscreen()
{
    windscreen->hostOn (glContext);
}

void LanternfellEditor::setMonitorMode (int mode)
{
    monitorMode = juce::jlimit (1, 5, mode);
    monitor.setMode (monitorMode);
    monitor.setVisible (true);
    monitor.repaint();
}

void LanternfellEditor::chooseView (int view)
{
    const auto index = juce::jlimit (0, 2, view);
    storeSetting ("landscape", screenSettings::landscapeNames()[index]);
    windscreen->setView (index);
    windscreen->resetFrameStats();
    windscreen->applyView();
}

void LanternfellEditor::chooseFrameRate (int framesPerSecond)
{
    storeSetting ("landscape_fps", framesPerSecond);
    windscreen->setFrameRateCap (screenSettings::frameRateFor (framesPerSecond));
}

void LanternfellEditor::toggleLitByGuitar()
{
    if (auto* flag = prefs::litByGuitar (surface.getProduct()))
    {
        const auto lit = ! flag->load();
        flag->store (lit);
        storeSetting (prefs::keys::litByGuitar.toString().toRawUTF8(), lit);
    }
}

void LanternfellEditor::chooseWipers (int mode)
{
    wipers = screenSettings::wipersFor (mode);
    storeSetting ("wipers", wipers);
    windscreen->setWipers (wipers);

    for (auto& key : wiperKeys)
        key->repaint();
}

float LanternfellEditor::speedKmh() const
{
    return (float) windscreen->speedKmh();
}

//==============================================================================
void LanternfellEditor::showChannel (int channel)
{
    const auto gear = gears::gearOf (channel);

    if (! gearLever.isDragging())
        gearLever.setGear (gears::leverPositionFor (gear, positions()));

    turboKey.setOn (gears::turboOf (channel), false);

    const auto channelText = skin->flagAfterLabels && skin->channelSet != nullptr
                                 && juce::isPositiveAndBelow (channel, (int) skin->channelSet->channels.size())
                                 ? juce::String (skin->channelSet->channels[(size_t) channel].name).toUpperCase()
                                 : juce::String();
    const auto gearText = gears::gearWordFor (gear, positions());

    if (gearText != navHeader.title || channelText != navHeader.subtitle)
        navHeader.setTexts (gearText, channelText);

    windscreen->setGear (gears::driveGearFor (gear, windscreen->driveGearCount()));
    windscreen->setTurbo (gears::turboOf (channel));
}

bool LanternfellEditor::handleKey (const juce::KeyPress& key)
{
    const auto choice = gears::keyChoice (key.getTextCharacter(), positions());

    if (choice.kind == gears::KeyChoice::chooseGear)
    {
        if (gearLever.isDragging())
            return true;

        const auto wanted = juce::jmin (positions() - 1, choice.gear);
        const bool changed = wanted != gearLever.getDetent();
        gearLever.setGear (wanted);

        if (changed && gearLever.onDetent != nullptr)
            gearLever.onDetent (wanted);

        return true;
    }

    if (choice.kind == gears::KeyChoice::toggleTurbo)
    {
        selectChannel (gears::turboToggled (activeChannel()));
        return true;
    }

    return false;
}

void LanternfellEditor::setTurbo (bool on)
{
    const auto active = activeChannel();

    if (on != gears::turboOf (active))
        selectChannel (gears::channelFor (gears::gearOf (active), on));
}

void LanternfellEditor::addWindowSections (juce::PopupMenu& menu)
{
    Console::addWindowSections (menu);

    menu.addSectionHeader ("LANDSCAPE");
    const auto chosen = windscreen->getChosenView();

    for (int i = 0; i < skin->views.size() && i < 3; ++i)
        addChoice (menu, skin->views[i], chosen == i,
                   [i] (Console& c) { static_cast<LanternfellEditor&> (c).chooseView (i); },
                   i != 0 || ! windscreen->hasGlFailed());

    for (const auto rate : { 60, 30 })
        addChoice (menu, juce::String (rate) + " frames a second", windscreen->getFrameRateCap() == rate,
                   [rate] (Console& c) { static_cast<LanternfellEditor&> (c).chooseFrameRate (rate); },
                   chosen != Windscreen::stillView);

    const auto* lit = prefs::litByGuitar (surface.getProduct());
    addChoice (menu, "Lit by the guitar", lit != nullptr && lit->load(),
               [] (Console& c) { static_cast<LanternfellEditor&> (c).toggleLitByGuitar(); });
}

juce::PopupMenu LanternfellEditor::makeWindowMenu()
{
    juce::PopupMenu menu;
    addWindowSections (menu);
    return menu;
}

juce::PopupMenu LanternfellEditor::makeScreenMenu()
{
    static const char* const modeNames[] = { "None", "Spectrum", "Wave", "Shape", "Envelope", "Transfer" };
    juce::PopupMenu menu;
    menu.addSectionHeader ("SCREEN");

    for (int m = 1; m <= 5; ++m)
        addChoice (menu, modeNames[m], monitorMode == m, [m] (Console& c)
        {
            auto& editor = static_cast<LanternfellEditor&> (c);
            editor.storeSetting ("screen", m);
            editor.setMonitorMode (m);
        });

    return menu;
}

bool LanternfellEditor::onScreen (juce::Point<int> canvasPoint) const
{
    const auto& table = skin->faceLayout();
    const auto area = table.rectAt (faceplace::header).getUnion (table.rectAt (faceplace::screen));
    return area.contains (canvasPoint.toFloat());
}

void LanternfellEditor::showScreenMenu()
{
    getNameTag().showAt ({}, {});
    showMenuAt (makeScreenMenu(), &monitor);
}

bool LanternfellEditor::clickElsewhere (juce::Point<int> canvasPoint)
{
    if (! onScreen (canvasPoint))
        return false;

    showScreenMenu();
    return true;
}

bool LanternfellEditor::popupClick (juce::Point<int> canvasPoint)
{
    return clickElsewhere (canvasPoint);
}

//==============================================================================
juce::Rectangle<int> LanternfellEditor::screenRectangleFor (int width, int height)
{
    const auto s = canvasScale (width, height);
    const auto origin = canvasOriginFor (width, height);
    const auto band = FaceLayout::product().rectAt (faceplace::windscreen);
    return { juce::roundToInt (origin.x + band.getX() * s), juce::roundToInt (origin.y + band.getY() * s),
             juce::roundToInt (band.getWidth() * s), juce::roundToInt (band.getHeight() * s) };
}

void LanternfellEditor::publishScreenRect()
{
    const auto s = canvasScale (getWidth(), getHeight());
    const auto origin = canvasOrigin();
    const auto band = skin->faceLayout().rectAt (faceplace::windscreen);
    screenRect[0].exchange (juce::roundToInt (origin.x + band.getX() * s));
    screenRect[1].exchange (juce::roundToInt (origin.y + band.getY() * s));
    screenRect[2].exchange (juce::roundToInt (band.getWidth() * s));
    screenRect[3].exchange (juce::roundToInt (band.getHeight() * s));
    glContext.triggerRepaint();
}

juce::Rectangle<int> LanternfellEditor::screenRectangle() const noexcept
{
    return { screenRect[0].load(), screenRect[1].load(), screenRect[2].load(), screenRect[3].load() };
}

void LanternfellEditor::layoutExtras()
{
    publishScreenRect();
}

//==============================================================================
void LanternfellEditor::newOpenGLContextCreated()
{
    windscreen->newOpenGLContextCreated();
}

void LanternfellEditor::openGLContextClosing()
{
    windscreen->openGLContextClosing();
}

void LanternfellEditor::renderOpenGL()
{
    using namespace juce::gl;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto s = glContext.getRenderingScale();
    // JUCE sets the viewport to the editor in physical pixels before this call:
    // reading it keeps this thread off the bounds the message thread may be changing.
    GLint viewport[4] = {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    const auto fullWidth = (int) viewport[2], fullHeight = (int) viewport[3];

    glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);

    const auto r = screenRectangle();
    const auto x = juce::roundToInt (r.getX() * s), w = juce::roundToInt (r.getWidth() * s);
    const auto h = juce::roundToInt (r.getHeight() * s);
    const auto y = fullHeight - juce::roundToInt (r.getY() * s) - h;

    if (windscreen->isHosted() && windscreen->isGlActive() && ! windscreen->hasGlFailed())
        windscreen->renderFrame (x, y, w, h, glContext.getFrameBufferID());
    else if (windscreen->drawsLandscapeOnHost())
        windscreen->renderLandscape (x, y, w, h, glContext.getFrameBufferID());

    // The component painting that follows expects JUCE's own state.
    glBindFramebuffer (GL_FRAMEBUFFER, glContext.getFrameBufferID());
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glDisable (GL_SCISSOR_TEST);
    glDisable (GL_BLEND);
    glUseProgram (0);
    glBindVertexArray (0);
    glViewport (0, 0, fullWidth, fullHeight);

    frameMs.store (juce::Time::getMillisecondCounterHiRes() - started);
    frameCount.fetch_add (1);
}
} // namespace tamsvik::lanternfell
