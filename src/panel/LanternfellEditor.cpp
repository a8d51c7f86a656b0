/*
 * Assembles the editor from sections laid over a console and draws the windscreen band beneath
 * them with OpenGL. The message thread passes channel, key, click and layout events on to the
 * sections, and publishes the band's rectangle through atomics. The GL thread reads that rectangle
 * in renderOpenGL(), draws the band and resets the GL state before JUCE paints the components on
 * top. The context is attached late in construction and detached first in destruction, because its
 * callbacks use the windscreen.
 */
#include "panel/LanternfellEditor.h"

#include "core/FaceLayout.h"
#include "core/Skin.h"
#include "core/SorrelwickProduct.h"
#include "core/channels/ChannelEngine.h"
#include "face/LearnGlass.h"
#include "panel/Dashboard.h"
#include "panel/EditorFactory.h"
#include "panel/GearRules.h"
#include "panel/ProductPlaces.h"
#include "panel/sections/LevelsSection.h"
#include "panel/web/WebExport.h"

namespace tamsvik::lanternfell
{
namespace
{
// Called several times while the constructor initialises its bases and members. The fallback is a
// function static, so each of those calls gives the same object and the pointer kept in `skin`
// stays valid.
const Skin& skinOf (AmpProcessor& processor)
{
    if (const auto* s = editorSurfaceOf (processor).getProduct().skin)
        return *s;

    // A product without a skin still gets a face: this product's own.
    static const Skin fallback = sorrelwick::makeSkin (channels::sorrelwickChannels());
    return fallback;
}
} // namespace

//==============================================================================
LanternfellEditor::LanternfellEditor (AmpProcessor& ampProcessor)
    : face::Console (editorSurfaceOf (ampProcessor), std::make_unique<Dashboard> (skinOf (ampProcessor)), makePlaces (skinOf (ampProcessor)),
                     makeLook (skinOf (ampProcessor))),
      skin (&skinOf (ampProcessor)),
      parts { *skin, *this },
      // The sections in the order their widgets stack on the canvas (the windscreen goes under all).
      windscreenSection (addSection<WindscreenSection> (parts)),
      windscreen (windscreenSection.getWindscreen()),
      dashboard (addSection<DashboardSection> (parts, static_cast<Dashboard&> (getPicture()))),
      searchlights (addSection<SearchlightSection> (parts, windscreenSection)),
      rings (addSection<KnobRingSection> (parts)),
      lever (addSection<LeverSection> (parts, windscreenSection)),
      faders (addSection<FaderSection> (parts)),
      screen (addSection<ScreenSection> (parts, windscreenSection, lever)),
      learnGate (addSection<LearnGateSection> (parts, screen)),
      wiperSection (addSection<WiperSection> (parts, windscreenSection))
{
    // An empty rectangle stands until publishScreenRect() stores the first real one at the end of
    // construction.
    for (auto& value : screenRect)
        value.store (0);

    // Comes before the learn glass is brought to the front, so that the learn glass ends up on
    // top.
    screen.layGlassOver();

    // Over the monitor and the film while it shows; the monitor steps aside meanwhile.
    if (auto* glass = levels->getLearnGlass())
        glass->toFront (false);

    {
        // What construction changes is one step of the history.
        const SnapshotManager::Batch batch (surface.getSnapshots());
        applyChannelVariable();
        bindToneKnobs();
    }

    // The windscreen gets the context before it is attached, since the GL callbacks may run from
    // attachGl() on.
    windscreenSection.start (glContext);
    attachGl();
    windscreenSection.openStoredView();
    publishScreenRect();
}

LanternfellEditor::~LanternfellEditor()
{
    // The GL thread stops before anything it renders goes.
    windscreen.finishHostWork();
    // Detaching closes the context, which calls openGLContextClosing() and through it the
    // windscreen. It therefore has to happen here, while the sections still exist.
    glContext.detach();
}

void LanternfellEditor::attachGl()
{
    // JUCE makes its GLX context with a swap interval of 1, as the windscreen's own does.
    glContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    // The version, renderer and painting mode have to be set before attachTo(); JUCE does not
    // accept them on an attached context.
    glContext.setRenderer (this);
    glContext.setComponentPaintingEnabled (true);
    // Frames come only on request, from triggerRepaint() or a component's repaint, so a change
    // that should show on the GL side has to ask for one.
    glContext.setContinuousRepainting (false);
    glContext.attachTo (*this);
}

void LanternfellEditor::applyChannelVariable()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("ZURER_CHANNEL", {});

    // An unset or empty variable leaves the channel alone, while a text that is no number, such as
    // "abc", selects channel 0.
    if (text.isNotEmpty() && channels != nullptr)
        selectChannel (screenSettings::channelFromText (text));
}

//==============================================================================
void LanternfellEditor::showChannel (int channel)
{
    lever.channelShown (channel);
    screen.channelShown (channel);
}

bool LanternfellEditor::handleKey (const juce::KeyPress& key)
{
    return lever.keyPressed (key);
}

void LanternfellEditor::setTurbo (bool on)
{
    lever.setTurbo (on);
}

void LanternfellEditor::addWindowSections (juce::PopupMenu& menu)
{
    // The console's own entries come first and the landscape views follow them.
    Console::addWindowSections (menu);
    windscreenSection.addLandscapeItems (menu);
}

juce::PopupMenu LanternfellEditor::makeWindowMenu()
{
    juce::PopupMenu menu;
    addWindowSections (menu);
    return menu;
}

bool LanternfellEditor::clickElsewhere (juce::Point<int> canvasPoint)
{
    return screen.canvasClicked (canvasPoint, false);
}

bool LanternfellEditor::popupClick (juce::Point<int> canvasPoint)
{
    return screen.canvasClicked (canvasPoint, true);
}

void LanternfellEditor::layoutChanged (const face::ChannelLayout& newLayout)
{
    dashboard.layoutChanged (newLayout);
    rings.layoutChanged (newLayout);
}

void LanternfellEditor::webExtras (const juce::File& folder, juce::DynamicObject& description, juce::DynamicObject& world)
{
    face::WebDescription described { folder, description, world, webExport(), canvas };

    // The sections write into the same description in the order they were constructed. The list is
    // kept by hand: a new section adds nothing to the export until it is named here.
    for (face::Section* section : std::initializer_list<face::Section*> { &windscreenSection, &dashboard, &searchlights,
                                                                          &rings, &lever, &faders, &screen, &learnGate,
                                                                          &wiperSection })
        section->describe (described);
}

//==============================================================================
juce::Rectangle<int> LanternfellEditor::screenRectangleFor (int width, int height)
{
    // Takes the band from the product's layout instead of this editor's skin, so it reads no
    // member, unlike publishScreenRect(). With a scale of 0.5 and an origin of 10, a band starting
    // at 100 lands at 10 + 50 = 60.
    const auto s = face::CanvasSize::scale (width, height);
    const auto origin = face::CanvasSize::originFor (width, height);
    const auto band = FaceLayout::product().geometry().windscreen;
    return { juce::roundToInt (origin.x + band.getX() * s), juce::roundToInt (origin.y + band.getY() * s),
             juce::roundToInt (band.getWidth() * s), juce::roundToInt (band.getHeight() * s) };
}

void LanternfellEditor::publishScreenRect()
{
    const auto s = face::CanvasSize::scale (getWidth(), getHeight());
    const auto origin = canvasOrigin();
    const auto band = skin->faceGeometry().windscreen;
    screenRect[0].exchange (juce::roundToInt (origin.x + band.getX() * s));
    screenRect[1].exchange (juce::roundToInt (origin.y + band.getY() * s));
    screenRect[2].exchange (juce::roundToInt (band.getWidth() * s));
    screenRect[3].exchange (juce::roundToInt (band.getHeight() * s));
    // Asked for after the last store, so that a frame follows which sees all four new values; each
    // is atomic by itself, not the rectangle as a whole.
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

void LanternfellEditor::resized()
{
    Console::resized();
    layoutExtras();
}

//==============================================================================
void LanternfellEditor::newOpenGLContextCreated()
{
    // JUCE calls this on the GL thread with the context active, as it does the closing and render
    // callbacks below.
    windscreen.newOpenGLContextCreated();
}

void LanternfellEditor::openGLContextClosing()
{
    windscreen.openGLContextClosing();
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
    // The published rectangle is in logical pixels and GL works in physical ones, hence the
    // rendering scale.
    const auto x = juce::roundToInt (r.getX() * s), w = juce::roundToInt (r.getWidth() * s);
    const auto h = juce::roundToInt (r.getHeight() * s);
    // GL counts rows from the bottom. At scale 2 in a viewport 1000 high, a band at 50 with height
    // 300 gives h = 600 and y = 1000 - 100 - 600 = 300.
    const auto y = fullHeight - juce::roundToInt (r.getY() * s) - h;

    // A hosted windscreen with working GL draws the full frame; failing that, the landscape alone
    // is drawn if the windscreen leaves it to this context. When neither holds, the band stays the
    // black of the clear above.
    if (windscreen.isHosted() && windscreen.isGlActive() && ! windscreen.hasGlFailed())
        windscreen.renderFrame (x, y, w, h, glContext.getFrameBufferID());
    else if (windscreen.drawsLandscapeOnHost())
        windscreen.renderLandscape (x, y, w, h, glContext.getFrameBufferID());

    // The component painting that follows expects JUCE's own state.
    glBindFramebuffer (GL_FRAMEBUFFER, glContext.getFrameBufferID());
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glDisable (GL_SCISSOR_TEST);
    glDisable (GL_BLEND);
    glUseProgram (0);
    glBindVertexArray (0);
    // Back to the whole editor, as drawing the band may have narrowed the viewport.
    glViewport (0, 0, fullWidth, fullHeight);

    // The time spent in this call on the processor, not the time the graphics card needs. It is
    // stored before the count goes up, so a reader that sees the new count finds a time at least
    // that recent.
    frameMs.store (juce::Time::getMillisecondCounterHiRes() - started);
    frameCount.fetch_add (1);
}
} // namespace tamsvik::lanternfell
