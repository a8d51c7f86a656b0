/*
 * Shows a driving scene in one of three views: a GPU scene, a software landscape or a still. The
 * vblank tick on the message thread measures, paces and asks for frames, while the drawing of the
 * scene and the uploads run on the GL thread, so the two sides meet in atomics, a ring of frame
 * times and a few short locks. GL comes from an own context or from a host's, and most paths
 * branch on hostContext. A change of view goes through applyView, which starts or releases GL, and
 * a GL failure leads back to the software view.
 */
#include "drive/Windscreen.h"
#include "core/Palette.h"

#include "drive/GpuLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamsvik::lanternfell
{
namespace
{
// The default clock, and also the timer for the cost of a scene frame, which stays real time even
// when another clock is passed in.
double steadySeconds() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

// Brings a coordinate into the range from 0 to 65536. A map of 256 cells of 16 units repeats every
// 4096 units, so the wrap spans 16 whole maps and causes no jump in the picture.
double wrapped (double v)
{
    // fmod keeps the sign of its input, hence the shift for negatives: -16 stays -16 and then
    // becomes 65520.
    v = std::fmod (v, 65536.0);
    return v < 0.0 ? v + 65536.0 : v;
}

/** A copy of a provider taken under its lock, so the call runs without it. */
template <typename Fn>
Fn copied (juce::SpinLock& lock, const Fn& fn)
{
    // The lock covers just the copy. A provider that takes its time, or sets a provider itself,
    // would otherwise keep others spinning or block itself.
    const juce::SpinLock::ScopedLockType held (lock);
    return fn;
}

/** Leaves the GL state as JUCE's own drawing of the host's components expects it. */
void restoreHostState (unsigned int framebuffer)
{
    using namespace juce::gl;
    // The target framebuffer goes first because uploads and scene drawing may leave another one
    // bound.
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glDisable (GL_SCISSOR_TEST);
    glDisable (GL_BLEND);
    glBindVertexArray (0);
    glUseProgram (0);
}

/** RGBA rows from the bottom up into an opaque image. */
juce::Image imageFromRgba (const std::uint8_t* bytes, size_t size, int width, int height)
{
    // A 4 x 2 picture needs 32 bytes; a shorter buffer gives a null image instead of a read past
    // its end. The casts keep the product out of int range limits.
    if (bytes == nullptr || width <= 0 || height <= 0 || size < (size_t) width * (size_t) height * 4)
        return {};

    // The image is not cleared, since the loop below writes each pixel.
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);

    for (int row = 0; row < height; ++row)
    {
        // GL's first row is the bottom one, so row 0 of the image reads source row height - 1. The
        // fourth byte of a pixel is skipped, and the three-part Colour is opaque.
        const auto* source = bytes + (size_t) (height - 1 - row) * (size_t) width * 4;
        for (int x = 0; x < width; ++x, source += 4)
            bits.setPixelColour (x, row, juce::Colour (source[0], source[1], source[2]));
    }

    return image;
}
} // namespace

// An empty clock falls back to steadySeconds. The clock is read for animation, pacing and
// statistics, so a test clock can drive all three.
Windscreen::Windscreen (std::unique_ptr<Drive> driveToShow, Clock clockToUse)
    : drive (std::move (driveToShow)),
      clock (clockToUse ? std::move (clockToUse) : Clock (steadySeconds)),
      vblank (this, [this] { tick(); })
{
    // Without a scene there is no GPU view: the windscreen shows the landscape or a still.
    if (drive == nullptr)
        glFailed.store (true);
    // A missing scene or a negative count gives 0, which leaves the controller no foot to step
    // down to.
    controller.maxFoot = drive != nullptr ? std::max (0, drive->maxFoot()) : 0;

    // Opaque holds while paint fills the whole area; hostOn turns it off, because there GL frames
    // show through from beneath.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    // Everything on the context is set up here, before activateGl attaches it. With component
    // painting and continuous repainting off, a frame comes when triggerRepaint asks for one.
    ownContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    ownContext.setRenderer (this);
    ownContext.setComponentPaintingEnabled (false);
    ownContext.setContinuousRepainting (false);

    resetFrameStats();
    lastTick = clock();
}

Windscreen::~Windscreen()
{
    // The own context must be detached while the members are still alive: closing it calls
    // openGLContextClosing, which uses the drive and the landscape's GL names.
    releaseGl();
}

void Windscreen::setLabel (const juce::String& newLabel)
{
    // The label is also read by reportFailure, which runs on the GL thread, so both ends take the
    // lock.
    const juce::SpinLock::ScopedLockType held (labelLock);
    label = newLabel;
}

juce::String Windscreen::getLabel() const
{
    const juce::SpinLock::ScopedLockType held (labelLock);
    return label;
}

void Windscreen::setHearingProvider (std::function<worlds::Ear::Heard()> provider)
{
    // drawScene copies this provider on the GL thread and calls the copy there, so a call already
    // under way can outlast its replacement.
    const juce::SpinLock::ScopedLockType held (providerLock);
    hearingProvider = std::move (provider);
}

void Windscreen::setListeningProvider (std::function<bool()> provider)
{
    const juce::SpinLock::ScopedLockType held (providerLock);
    listeningProvider = std::move (provider);
}

void Windscreen::setLevelProvider (std::function<double()> provider)
{
    const juce::SpinLock::ScopedLockType held (providerLock);
    levelProvider = std::move (provider);
}

void Windscreen::setStillProvider (std::function<juce::Image()> provider)
{
    // This provider takes no lock because takeStill calls it where the view is changed, not on the
    // GL thread. A valid still is kept by takeStill, so the new provider is asked at once just
    // when there is no picture.
    stillProvider = std::move (provider);
    if (view == stillView)
        takeStill();
}

void Windscreen::hostOn (juce::OpenGLContext& host)
{
    // The own context lets go before the host's takes over. hostContext must still be null here,
    // as releaseGl and activateGl use it to tell whose context is in use.
    if (glActive.load() && hostContext == nullptr)
    {
        ownContext.detach();
        glActive.store (false);
    }
    glReady.exchange (false);
    hostContext = &host;
    setOpaque (false);
}

float Windscreen::getSteering() const noexcept
{
    // Mouse, keys and external steering add up before the clamp: the left key with the mouse half
    // to the right gives -1 + 0.5 = -0.5.
    return juce::jlimit (-1.0f, 1.0f, steerMouse.load() + steerKeys.load() + steerExternal.load());
}

int Windscreen::clampedGear() const noexcept
{
    // The upper bound is at least 1, so the limits stay in order even if the scene reports no
    // gears.
    return juce::jlimit (1, std::max (1, driveGearCount()), gearState.load());
}

//==============================================================================
void Windscreen::activateGl()
{
    // Repeated calls do nothing, so a view change or a resize does not attach twice.
    if (glActive.load())
        return;

    // Readiness belongs to the coming context: tick must not report the GPU view as showing until
    // a new frame has set it again.
    glReady.exchange (false);
    if (hostContext == nullptr)
        ownContext.attachTo (*this);
    glActive.store (true);
}

void Windscreen::releaseGl()
{
    if (! glActive.load())
        return;

    // On a host just the flags change. Its context stays attached, and the scene's GL objects live
    // until that context closes.
    if (hostContext == nullptr)
        ownContext.detach();
    glActive.store (false);
    glReady.exchange (false);
}

void Windscreen::resetFrameStats()
{
    // Starts measuring afresh at full scale. The controller belongs to the tick, and its results
    // are copied into atomics for the GL thread.
    controller.reset (1.0f);
    renderScale.exchange (controller.scale);
    footState.exchange (controller.foot);
    gpuMs.exchange (-1.0f);
    frameCounter.exchange (0);
    // Catching up with the writer drops old measurements without touching the slots the GL thread
    // writes.
    ringRead = ringWrite.load();
    cpuMs = -1.0;
    cpuFrames = 0;
    windowStart = clock();
}

void Windscreen::applyView()
{
    // Results of the view being left are withdrawn first, so that a late still from the GL thread
    // is not picked up by the new one.
    landscapeOnHost.store (false);
    stillReady.exchange (0);
    stillPending.exchange (0);
    // Leaving the still view drops the picture, so the next visit takes a new one.
    if (view != stillView)
        stillImage = {};

    // Must come before the branches below, so that a failed GPU view runs the software branch in
    // the same call.
    if (view == gpuView && glFailed.load())
        view = softwareView;

    if (view == gpuView)
    {
        activateGl();
        repaint();
        activeContext().triggerRepaint();
    }
    else if (view == softwareView)
    {
        releaseGl();
        // Draws one frame without moving time, so the view has a picture before the next tick.
        renderSoftwareFrame (false);
        repaint();
        showLandscape();
    }
    else
    {
        takeStill();
    }
}

void Windscreen::takeStill()
{
    // Sources are tried in order: the provider's picture, a posed GPU frame, then a copy of the
    // landscape. A picture already held is kept, which makes this cheap to call on each resize.
    if (stillProvider && stillImage.isNull())
        if (auto picture = stillProvider(); picture.isValid())
            stillImage = picture;

    if (stillImage.isValid())
    {
        releaseGl();
        repaint();
        return;
    }

    if (! glFailed.load())
    {
        // The still arrives in stages: stillPending makes the next scene frame a posed one that is
        // read back, stillReady reports the pixels, and tick turns them into an image and releases
        // GL.
        activateGl();
        stillPending.exchange (1);
        activeContext().triggerRepaint();
        return;
    }

    releaseGl();
    renderSoftwareFrame (false);
    // A juce::Image is a shared handle, and later landscape frames write into the same pixels, so
    // the still needs its own copy.
    if (landscapeImage.isValid())
        stillImage = landscapeImage.createCopy();
    repaint();
}

//==============================================================================
void Windscreen::tick()
{
    const auto now = clock();

    // A GPU view counts as showing once a frame has reported the scene ready. The parent is
    // repainted just when this changes, not on each tick.
    const auto showing = view == gpuView && glActive.load() && ! glFailed.load() && glReady.load();
    if (showing != glShowing)
    {
        glShowing = showing;
        if (auto* parent = getParentComponent())
            parent->repaint();
    }

    // Statistics and scaling work on windows of at least a second. The rate uses the real length:
    // 45 frames in 1.5 s are 30 a second.
    if (now - windowStart >= 1.0)
    {
        const auto elapsed = now - windowStart;
        const auto frames = view == softwareView ? std::exchange (cpuFrames, 0) : frameCounter.exchange (0);
        framesPerSecond = frames / elapsed;
        windowStart = now;

        // The GL thread merely sets glFailed. The view changes here, because detaching the context
        // and repainting belong to the message thread.
        if (glFailed.load() && view == gpuView)
        {
            status = "the GPU's shaders did not build";
            view = softwareView;
            applyView();
        }
        else if (adaptive && frames > 0)
        {
            // The GPU view is judged by the median of its new measurements, the software view by
            // its running average. -1 stands for no measurement.
            const auto measure = view == gpuView ? ringMedianSinceLastRead() : (view == softwareView ? cpuMs : -1.0);
            const auto footBefore = controller.foot;
            const auto outcome = controller.step (measure, view == gpuView);
            if (outcome != AdaptiveScale::unchanged)
                publishOutcome (outcome, measure, footBefore);
        }
    }

    if (view == stillView)
    {
        // Taking the flag with exchange builds each finished still once. Its pixels are on the CPU
        // by now, so GL can go.
        if (stillReady.exchange (0) == 1)
        {
            buildStillFromPixels();
            releaseGl();
            repaint();
        }
        return;
    }

    // On a host every landscape frame is a GL frame of the whole editor, so
    // there it keeps to its own, lower rate.
    const auto rate = view == softwareView && hostContext != nullptr ? std::min (frameRateCap, hostLandscapeRate) : frameRateCap;
    // The 4 ms of slack accept a vblank that comes a little early. At 30 frames a second the limit
    // is 29.3 ms, so a 60 Hz screen passes at its second vblank, near 33.3 ms, and not at 16.7 ms.
    if (now - lastTick < 1.0 / rate - 0.004 || onAHiddenWindow())
        return;

    // Set before the GPU pacing is asked, so a refused frame is tried again one frame interval
    // later, not at the next vblank.
    lastTick = now;

    if (view == gpuView)
    {
        if (glActive.load() && gpuFrameMayStart (now))
            requestSceneFrame();
    }
    else if (renderSoftwareFrame (true))
    {
        showLandscape();
    }
}

void Windscreen::showLandscape()
{
    // Tells paint whether GL frames carry the landscape, in which case it leaves the area free
    // when called off the message thread.
    landscapeOnHost.store (hostContext != nullptr);

    if (hostContext == nullptr)
    {
        repaint();
        return;
    }

    // On a host the landscape goes to its GL frames as pixels: a new frame
    // repaints no component, so the face over the glass is not painted again.
    if (! landscapeImage.isValid())
        return;

    {
        const juce::Image::BitmapData bits (landscapeImage, juce::Image::BitmapData::readOnly);
        // The GL thread swaps this buffer out under the same lock. Rows are copied one by one
        // because an image line may be longer than its pixels.
        const juce::SpinLock::ScopedLockType held (landscapeLock);
        landscapeShared.width = landscapeImage.getWidth();
        landscapeShared.height = landscapeImage.getHeight();
        landscapeShared.pixels.resize ((size_t) landscapeShared.width * (size_t) landscapeShared.height);
        for (int row = 0; row < landscapeShared.height; ++row)
            std::memcpy (landscapeShared.pixels.data() + (size_t) row * (size_t) landscapeShared.width,
                         bits.getLinePointer (row), (size_t) landscapeShared.width * sizeof (std::uint32_t));
        landscapeShared.fresh = true;
    }

    // The upload runs before the host's frame takes the message thread's lock,
    // which the frame then holds only for the blit; one upload waits at a time.
    // A context that is not attached yet takes no work: the next frame's tick asks again.
    if (hostContext->isAttached() && ! landscapeUploadQueued.exchange (true))
        queueOnHost ([this] (juce::OpenGLContext& context) { uploadLandscape (context); });
}

void Windscreen::uploadLandscape (juce::OpenGLContext& context)
{
    using namespace juce::gl;
    // Cleared before the buffer is taken: a frame published after this point queues its own
    // upload. Cleared after the swap, a frame arriving in between would be left without one.
    landscapeUploadQueued.store (false);

    {
        const juce::SpinLock::ScopedLockType held (landscapeLock);
        if (landscapeShared.fresh)
        {
            // Swapping holds the spin lock for a few pointer moves instead of a whole copy, and
            // both buffers keep their memory for reuse.
            std::swap (landscapeShared, landscapeShown);
            landscapeShared.fresh = false;
        }
    }

    // Nothing new since the last upload leaves the texture as it is.
    if (landscapeShown.fresh)
    {
        landscapeShown.fresh = false;

        // Zero means not made yet in this context. The sizes are zeroed too, so that the first
        // upload takes the branch that allocates storage.
        if (landscapeTexture == 0)
        {
            glGenTextures (1, &landscapeTexture);
            glGenFramebuffers (1, &landscapeFramebuffer);
            landscapeTextureWidth = landscapeTextureHeight = 0;
        }

        glBindTexture (GL_TEXTURE_2D, landscapeTexture);
        glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
        // The image's rows run downwards and the texture's upwards: the blit below turns it over.
        if (landscapeShown.width != landscapeTextureWidth || landscapeShown.height != landscapeTextureHeight)
        {
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // The pixels are 32-bit ARGB words, which little-endian memory holds as blue, green,
            // red, alpha; hence GL_BGRA.
            glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA8, landscapeShown.width, landscapeShown.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                          landscapeShown.pixels.data());
            landscapeTextureWidth = landscapeShown.width;
            landscapeTextureHeight = landscapeShown.height;
            // The texture is read through a framebuffer, since glBlitFramebuffer copies between
            // framebuffers and needs no shader.
            glBindFramebuffer (GL_FRAMEBUFFER, landscapeFramebuffer);
            glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, landscapeTexture, 0);
        }
        else
        {
            glTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, landscapeShown.width, landscapeShown.height, GL_BGRA, GL_UNSIGNED_BYTE,
                             landscapeShown.pixels.data());
        }
        glBindTexture (GL_TEXTURE_2D, 0);
        restoreHostState (context.getFrameBufferID());
    }
}

void Windscreen::renderLandscape (int x, int y, int width, int height, unsigned int targetFramebuffer)
{
    using namespace juce::gl;
    // Before the first upload the texture sizes are zero, and the target is left untouched.
    if (width < 1 || height < 1 || landscapeTextureWidth < 1 || landscapeTextureHeight < 1)
        return;

    glBindFramebuffer (GL_READ_FRAMEBUFFER, landscapeFramebuffer);
    glBindFramebuffer (GL_DRAW_FRAMEBUFFER, targetFramebuffer);
    // The source runs from its full height to 0 while the target runs upwards, which turns the
    // picture over. GL_NEAREST keeps the pixels chunky.
    glBlitFramebuffer (0, landscapeTextureHeight, landscapeTextureWidth, 0, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binds reading and drawing together to the target again, as the two were split for the blit.
    glBindFramebuffer (GL_FRAMEBUFFER, targetFramebuffer);
}

void Windscreen::releaseLandscapeGl()
{
    using namespace juce::gl;
    // Needs the context current. The names and sizes go back to zero so that a later context makes
    // its own objects.
    if (landscapeTexture != 0)
    {
        glDeleteFramebuffers (1, &landscapeFramebuffer);
        glDeleteTextures (1, &landscapeTexture);
    }
    landscapeTexture = landscapeFramebuffer = 0;
    landscapeTextureWidth = landscapeTextureHeight = 0;
}

void Windscreen::requestSceneFrame()
{
    // The host's context paints its components in the same frames, holding the
    // message thread's lock: there the scene is only shown again. The scene's
    // own frame is drawn as work that the GL thread runs before it takes that lock.
    if (hostContext == nullptr)
    {
        // The own context paints no components, so its renderOpenGL can draw the scene directly.
        ownContext.triggerRepaint();
        return;
    }

    // The host detaches its context, which finishes the queued work, before the windscreen goes.
    queueOnHost ([this] (juce::OpenGLContext& context) { renderSceneAhead (context); });
}

void Windscreen::queueOnHost (std::function<void (juce::OpenGLContext&)> work)
{
    // Once finishHostWork has begun, new work is refused, so the count it waits for can run down.
    if (hostWorkFinished.load())
        return;

    // The work counts down when JUCE lets go of it, after taking it off its
    // queue: after it ran, and also when the GL thread drops it unrun (a
    // context that cannot be made current).
    hostWorkQueued.fetch_add (1);
    // A shared_ptr without an object still runs its deleter when the last copy goes. The queued
    // lambda holds a copy, and the local one ends with this function, so the count falls when the
    // lambda is destroyed.
    const std::shared_ptr<void> countsDown (nullptr, [this] (void*) { hostWorkQueued.fetch_sub (1); });
    hostContext->executeOnGLThread ([work = std::move (work), countsDown] (juce::OpenGLContext& context) { work (context); }, false);
}

void Windscreen::finishHostWork()
{
    // Set before the wait, or ticks could keep adding work. The loop sleeps 1 ms at a time for at
    // most 10000 rounds, about ten seconds or somewhat more.
    hostWorkFinished.store (true);

    // A scene frame on a software rasteriser can take most of a second: the
    // wait covers it, and is bounded only against a GL thread that hangs.
    for (int waited = 0; waited < 10000 && hostWorkQueued.load() > 0; ++waited)
        juce::Thread::sleep (1);
}

void Windscreen::renderSceneAhead (juce::OpenGLContext& context)
{
    // Until the host's frame has placed the windscreen once, its next frame draws the scene itself.
    if (stillPending.load() != 0 || hostedTarget.getWidth() < 1 || hostedTarget.getHeight() < 1)
        return;

    drawScene (false, hostedTarget.getX(), hostedTarget.getY(), hostedTarget.getWidth(), hostedTarget.getHeight(),
               context.getFrameBufferID());
    restoreHostState (context.getFrameBufferID());
}

bool Windscreen::onAHiddenWindow() const
{
    // A minimised window keeps its GL context: only the scene's pacing can spare its frames.
    auto* peer = getPeer();
    return peer != nullptr && (peer->isMinimised() || ! isShowing());
}

bool Windscreen::gpuFrameMayStart (double now)
{
    // One GL frame at a time, and after it as long a rest as it took: the
    // host's frames share the GL thread with the scene, so a slow GL must
    // still leave them half of it. A scene that is slow to draw (a software
    // rasteriser, which takes every core for it) also rests for three times
    // its own drawing, so that it takes no more than a quarter of the time.
    const auto frames = framesDrawn.load();
    // An unchanged count means the request is still open. After two seconds it is taken as lost
    // and a new one is allowed, so a dropped frame does not stop the view for good.
    if (requestedAt >= 0.0 && frames == framesAtRequest)
    {
        if (now - requestedAt < 2.0)
            return false; // the requested frame has not come yet
    }
    else if (requestedAt >= 0.0)
    {
        // The finish is noted by the first tick that sees the count move, not by the frame itself,
        // so the measured time includes the wait for that tick.
        if (finishedAt < requestedAt)
            finishedAt = now;
        // With a request at 10.000 s, its finish seen at 10.020 s, 18 ms of drawing and a factor
        // of 3, the rest is max(20, 54) = 54 ms, and the next frame may start at 10.074 s.
        const auto rest = std::max (finishedAt - requestedAt, sceneRestFactor * sceneSeconds.load());
        if (now - finishedAt < rest)
            return false;
    }

    requestedAt = now;
    framesAtRequest = frames;
    return true;
}

double Windscreen::ringMedianSinceLastRead()
{
    const auto written = ringWrite.load();
    // The unsigned difference stays right when the write counter wraps. If more frames came than
    // the ring holds, just the newest ringSize are left to read.
    const auto count = std::min<std::uint32_t> (written - ringRead, (std::uint32_t) ringSize);
    ringRead = written;

    if (count == 0)
        return -1.0;

    std::array<float, ringSize> newest {};
    for (std::uint32_t i = 0; i < count; ++i)
        newest[i] = ring[(written - 1 - i) % ringSize].load();

    // Takes the upper middle for an even count: 10, 12, 14 and 30 ms give 14. A single slow frame
    // thus hardly moves the result.
    const auto middle = newest.begin() + count / 2;
    std::nth_element (newest.begin(), middle, newest.begin() + count);
    return *middle;
}

void Windscreen::publishOutcome (AdaptiveScale::Outcome outcome, double measureMs, int footBefore)
{
    // The GL thread picks up both values with its next scene frame, and the software view its
    // scale.
    renderScale.exchange (controller.scale);
    footState.exchange (controller.foot);

    const auto detail = outcome == AdaptiveScale::steppedDown
                            ? juce::String (measureMs, 1) + " ms a frame for " + juce::String (AdaptiveScale::slowSeconds) + " s"
                            : juce::String ("calm again");

    // A change of foot takes precedence in the text, even if the scale changed in the same step.
    if (controller.foot != footBefore)
        status = "foot " + juce::String (controller.foot) + ": " + detail;
    else if (outcome == AdaptiveScale::steppedDown)
        status = (controller.scale > 0.6f ? "scale 0.75: " : "scale 0.5: ") + detail;
    else
        status = "scale " + juce::String (controller.scale, 2) + ": " + detail;

    // Measurements taken at the old setting are dropped and the window restarts, so the next step
    // is judged by frames drawn at the new one.
    gpuMs.exchange (-1.0f);
    ringRead = ringWrite.load();
    cpuMs = -1.0;
    windowStart = clock();
}

void Windscreen::buildStillFromPixels()
{
    // drawScene fills the pixels and their size under this lock, so the buffer and its size belong
    // together here.
    const juce::ScopedLock held (stillLock);
    stillImage = imageFromRgba (stillPixels.data(), stillPixels.size(), stillWidth, stillHeight);
}

//==============================================================================
bool Windscreen::renderSoftwareFrame (bool advancing)
{
    // Also guards the division by the height below.
    if (getWidth() < 1 || getHeight() < 1)
        return false;

    const auto now = clock();

    if (! landscapeStarted)
    {
        const auto midnight = juce::Time::getCurrentTime();
        const auto seconds = midnight.getHours() * 3600 + midnight.getMinutes() * 60 + midnight.getSeconds();
        // Seconds since midnight times 1193180 / 65536, cut to 15 bits: 01:00:00 gives 65543,
        // which leaves 7. The product passes 32 bits within the first hours, hence the 64-bit
        // type. Without a scene the mode is 2.
        landscape.init ((std::uint32_t) (((std::int64_t) seconds * 1193180 / 65536) & 0x7fff), drive != nullptr ? juce::jlimit (0, 4, drive->landscapeMode()) : 2);
        landscapeStarted = true;
        lastCpuFrame = now;
    }

    // Rounded up to even, 201 to 202. The landscape rounds down to even, so an odd count would
    // differ from getRows on each frame and resize again every time.
    auto rows = std::max (50, juce::roundToInt (getHeight() * renderScale.load()));
    rows += rows & 1;
    const auto aspect = (double) getWidth() / (double) getHeight();
    auto resized = false;
    if (rows != landscape.getRows() || aspect != landscapeAspect)
    {
        landscape.resize (rows, aspect);
        landscapeAspect = aspect;
        resized = true;
    }

    // At most 0.1 s passes per frame, so a pause causes no leap. Without advancing, dt is 0 and
    // neither speed nor position changes.
    const auto dt = advancing ? juce::jlimit (0.0, 0.1, now - lastCpuFrame) : 0.0;
    lastCpuFrame = now;

    const auto gear = juce::jlimit (1, 4, gearState.load());
    const auto target = parkedState.load() ? 0.0 : landscapePace[(size_t) gear - 1] * (turboState.load() ? 2.0 : 1.0);
    // Closes about 63% of the gap to the target in 0.28 s. The exponential makes this independent
    // of the frame rate, and a dt of 0 leaves the speed alone.
    landscapeSpeed += (1.0 - std::exp (-dt / 0.28)) * (target - landscapeSpeed);
    // The speed is in cells a second and the position in sixteenths of a cell, hence the 16.
    position = wrapped (position + landscapeSpeed * 16.0 * dt);
    // Heading is a sideways position, not an angle: full steering shifts the camera 6 cells, or 96
    // units, a second.
    heading = wrapped (heading + getSteering() * 6.0 * 16.0 * dt);

    // The landscape moves in whole cells of its map: on a host, where each
    // frame costs a GL frame of the whole editor, a frame that would show the
    // same cells as the last one is not drawn.
    const auto cell = std::make_pair ((int) heading, (int) position);
    if (advancing && hostContext != nullptr && ! resized && cell == drawnCell && landscapeImage.isValid())
        return false;
    drawnCell = cell;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    landscape.frame (cell.first, cell.second);

    // The image is kept between frames and replaced when the landscape's size changes.
    if (landscapeImage.getWidth() != landscape.getColumns() || landscapeImage.getHeight() != landscape.getRows())
        landscapeImage = juce::Image (juce::Image::ARGB, landscape.getColumns(), landscape.getRows(), false);

    {
        juce::Image::BitmapData bits (landscapeImage, juce::Image::BitmapData::writeOnly);
        const auto& palette = landscape.getPalette();
        const auto* index = landscape.getPixels().data();
        for (int r = 0; r < landscape.getRows(); ++r)
        {
            // Palette entries hold red, green and blue from the high byte down: 0x204060 gives
            // 0x20, 0x40, 0x60. Full alpha makes the premultiplied pixel equal to the plain
            // colour. The index runs on through all rows without a gap.
            auto* line = reinterpret_cast<juce::PixelARGB*> (bits.getLinePointer (r));
            for (int c = 0; c < landscape.getColumns(); ++c)
                line[c].setARGB (0xff, (juce::uint8) (palette[*index] >> 16), (juce::uint8) (palette[*index] >> 8),
                                 (juce::uint8) palette[*index]), ++index;
        }
    }

    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    // The first measurement is taken whole, later ones weigh a tenth: 8 ms followed by 18 ms gives
    // 9 ms.
    cpuMs = cpuMs < 0.0 ? elapsed : cpuMs * 0.9 + elapsed * 0.1;
    ++cpuFrames;
    return true;
}

//==============================================================================
void Windscreen::renderFrame (int x, int y, int width, int height, unsigned int targetFramebuffer)
{
    if (glFailed.load() || drive == nullptr || width < 1 || height < 1)
        return;

    // Remembered for renderSceneAhead, which runs outside the host's frame and is not told where
    // the windscreen lies.
    hostedTarget = { x, y, width, height };

    // JUCE holds the message thread's lock through a frame that also paints the
    // host's components. Such a frame shows the scene's latest frame, drawn
    // before the lock was taken, so the scene's drawing never keeps the message
    // thread (and with it the host's interface and the editor's MIDI pump) waiting.
    const auto posing = stillPending.load() != 0;
    // Without an earlier frame there is nothing to present, and a still has to be drawn in its
    // pose, so both go on to drawScene. So does a call on the message thread itself.
    if (! posing && drive->frameWidth() > 0 && juce::MessageManager::existsAndIsLockedByCurrentThread()
        && ! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        drive->present (width, height, targetFramebuffer, x, y);
        return;
    }

    drawScene (posing, x, y, width, height, targetFramebuffer);
}

void Windscreen::drawScene (bool posing, int x, int y, int width, int height, unsigned int targetFramebuffer)
{
    const auto drawStarted = steadySeconds();
    const auto now = clock();
    // The gap since the last frame is capped by maxStep, so a scene that was hidden for a while
    // does not leap ahead.
    const auto dt = juce::jlimit (0.0, maxStep, now - previousFrameTime);
    previousFrameTime = now;

    const auto gear = clampedGear();
    const auto turbo = turboState.load();
    const auto parked = parkedState.load();
    drive->setGear (gear);
    drive->setTurbo (turbo);
    drive->setParked (parked);
    drive->setSteer (getSteering());
    drive->setWipers (wiperState.load());
    // Two lights in one value: 1 is the first, 2 the second, 3 both.
    const auto lights = searchlightState.load();
    drive->setSearchlights ((lights & 1) != 0, (lights & 2) != 0);

    // Provider copies are called with the lock released. An empty one counts as not listening, or
    // as level 0.
    const auto listening = copied (providerLock, listeningProvider);
    const auto level = copied (providerLock, levelProvider);
    const auto isListening = listening ? listening() : false;
    drive->setListening (isListening);
    drive->setLevel (level ? level() : 0.0);
    if (isListening)
        if (const auto hearing = copied (providerLock, hearingProvider))
        {
            const auto heard = hearing();
            // Values that are not finite become zero before they reach the scene.
            drive->hear (finiteOrZero (heard.a), finiteOrZero (heard.b));
        }

    // A still depends on gear and turbo, not on the time that has passed.
    if (posing)
        drive->pose (gear, turbo);
    else
        drive->advance (dt);

    driveSpeed.exchange (drive->speed());
    drive->setAdvancing (! posing);
    drive->setFoot (footState.load());
    drive->render (width, height, renderScale.load(), targetFramebuffer, x, y);

    glReady.exchange (drive->isReady());
    const auto measured = drive->gpuFrameMs();
    gpuMs.exchange (measured);
    // A negative time means no measurement. The slot is filled before the counter moves, so a
    // reader that sees the new count finds the value there.
    if (measured >= 0.0f)
    {
        const auto at = ringWrite.load();
        ring[at % ringSize].store (measured);
        ringWrite.store (at + 1);
    }
    frameWidth.exchange (drive->frameWidth());
    frameHeight.exchange (drive->frameHeight());
    frameCounter.fetch_add (1);

    // The scene's GPU work ends here, on this thread, not inside a later frame
    // that holds the message thread's lock.
    if (! posing && juce::OpenGLContext::getCurrentContext() != nullptr)
        juce::gl::glFinish();
    // Stored before framesDrawn moves, because gpuFrameMayStart reads this cost once it sees the
    // new count.
    sceneSeconds.store (steadySeconds() - drawStarted);
    framesDrawn.fetch_add (1);

    // Checked again because applyView may have withdrawn the request while the frame was drawn.
    // stillReady is set just when the pixels could be read.
    if (posing && stillPending.exchange (0) != 0)
    {
        const juce::ScopedLock held (stillLock);
        if (drive->readPixels (stillPixels, stillWidth, stillHeight))
            stillReady.exchange (1);
    }
}

void Windscreen::newOpenGLContextCreated()
{
    using namespace juce::gl;
    auto* context = juce::OpenGLContext::getCurrentContext();
    contextCreatedAt.exchange (clock());

    if (drive == nullptr)
        return;

    // GL functions are loaded at run time and may be null on an old context, so two that the
    // scene's kind of GL needs are tested before building.
    if (context != nullptr && context->areShadersAvailable() && glCreateProgram != nullptr && glGenVertexArrays != nullptr)
    {
        if (drive->buildGl())
            return;

        // The next statistics window of tick sees this and moves a GPU view to the landscape.
        glFailed.exchange (true);
        reportFailure (juce::String (drive->lastError()));
    }
    else
    {
        glFailed.exchange (true);
        reportFailure ("this GL runs no shaders");
    }
}

void Windscreen::reportFailure (const juce::String& failure)
{
    const auto text = failure.isEmpty() ? juce::String ("its GPU view would not start") : failure;
    // The sink may be unset. The strings are temporaries that live until the call returns, so the
    // pointers hold no longer than that.
    if (auto* sink = gpuLogSink().load())
        sink (getLabel().toRawUTF8(), gpulog::describeCurrentContext().toRawUTF8(),
              (juce::String (drive->name()) + ": " + text).toRawUTF8());
}

void Windscreen::renderOpenGL()
{
    // JUCE sets the viewport to this component in physical pixels before the
    // call; the bounds themselves belong to the message thread.
    GLint viewport[4] = {};
    juce::gl::glGetIntegerv (juce::gl::GL_VIEWPORT, viewport);
    renderFrame (0, 0, (int) viewport[2], (int) viewport[3], ownContext.getFrameBufferID());
}

void Windscreen::openGLContextClosing()
{
    // The GL objects have to go while their context still exists. The drive itself stays, and a
    // new context builds it again.
    glReady.exchange (false);
    releaseLandscapeGl();
    landscapeUploadQueued.store (false); // a closing context drops the work it has not run
    if (drive != nullptr)
        drive->releaseGl();
}

//==============================================================================
void Windscreen::firstFrame (std::unique_ptr<Drive> driveToRender, int width, int height, std::function<void (juce::Image)> callback)
{
    // Renders another scene once, posed, on the context in use. The settings are copied first and
    // the GL work captures no member, so it does not depend on this windscreen living on.
    auto& context = activeContext();

    if (driveToRender == nullptr || glFailed.load() || ! context.isAttached() || width <= 0 || height <= 0)
    {
        // Failure also answers through the message queue, with a null image, so the callback does
        // not run inside this call.
        juce::MessageManager::callAsync ([callback] { if (callback) callback ({}); });
        return;
    }

    // The work is stored in a std::function, which must be copyable, and a unique_ptr in its
    // capture is not.
    std::shared_ptr<Drive> shared (std::move (driveToRender));
    const auto gear = clampedGear();
    const auto turbo = turboState.load();
    const auto parked = parkedState.load();
    const auto wipers = wiperState.load();
    const auto lights = searchlightState.load();

    context.executeOnGLThread (
        [shared, gear, turbo, parked, wipers, lights, width, height, callback] (juce::OpenGLContext& glContext)
        {
            using namespace juce::gl;
            // The buffer passes to the message thread without a copy. Resetting the pointer marks
            // a failure, which becomes a null image there.
            auto pixels = std::make_shared<std::vector<std::uint8_t>>();
            int readWidth = 0, readHeight = 0;

            if (shared->buildGl())
            {
                shared->setGear (gear);
                shared->setTurbo (turbo);
                shared->setParked (parked);
                shared->setAdvancing (false);
                shared->setSteer (0.0f);
                shared->setWipers (wipers);
                shared->setSearchlights ((lights & 1) != 0, (lights & 2) != 0);
                shared->pose (gear, turbo);
                shared->render (width, height, 1.0f, glContext.getFrameBufferID(), 0, 0);
                if (! shared->readPixels (*pixels, readWidth, readHeight))
                    pixels.reset();
            }
            else
            {
                pixels.reset();
            }

            // Released here, with the context current, also after a failed build; the scene may
            // later be destroyed on a thread that has no context.
            shared->releaseGl();
            restoreHostState (glContext.getFrameBufferID());

            juce::MessageManager::callAsync ([pixels, readWidth, readHeight, callback, shared]
            {
                const auto image = pixels != nullptr ? imageFromRgba (pixels->data(), pixels->size(), readWidth, readHeight) : juce::Image();
                if (callback)
                    callback (image);
            });
        },
        false);
}

//==============================================================================
double Windscreen::speedKmh() const
{
    // The landscape's speed is scaled to the scene's gear: at 10 m/s for the gear, a pace of 4 and
    // a current speed of 2, it is 5 m/s or 18 km/h. Turbo is passed as false since landscapeSpeed
    // already carries its doubling.
    const auto gear = clampedGear();
    double metresPerSecond = 0.0;

    if (drive == nullptr)
        metresPerSecond = 0.0;
    else if (view == gpuView)
        metresPerSecond = driveSpeed.load();
    else if (view == softwareView)
        metresPerSecond = drive->gearSpeed (gear, false) * (landscapeSpeed / landscapePace[(size_t) juce::jlimit (1, 4, gear) - 1]);
    else
        metresPerSecond = parkedState.load() ? 0.0 : drive->gearSpeed (gear, turboState.load());

    const auto kmh = metresPerSecond * 3.6;
    // A scene that reports infinity or NaN shows as standing still.
    return std::isfinite (kmh) ? kmh : 0.0;
}

Windscreen::FrameStats Windscreen::frameStats() const
{
    // The time and size come from the view that is on. A still has no frame time, and a null one
    // reports a size of 0.
    FrameStats stats;
    stats.view = view;
    stats.renderScale = renderScale.load();
    stats.foot = footState.load();
    stats.framesPerSecond = framesPerSecond;
    stats.glFailed = glFailed.load();
    stats.status = status;
    stats.cpuFrames = cpuFrames;

    if (view == gpuView)
    {
        stats.frameMs = gpuMs.load();
        stats.frameWidth = frameWidth.load();
        stats.frameHeight = frameHeight.load();
    }
    else if (view == softwareView)
    {
        stats.frameMs = cpuMs;
        stats.frameWidth = landscape.getColumns();
        stats.frameHeight = landscape.getRows();
    }
    else
    {
        stats.frameMs = 0.0;
        stats.frameWidth = stillImage.getWidth();
        stats.frameHeight = stillImage.getHeight();
    }
    return stats;
}

//==============================================================================
void Windscreen::paint (juce::Graphics& g)
{
    // The host draws the scene beneath this component, so any fill here would cover it.
    if (hostContext != nullptr && view == gpuView)
        return;

    // The host's GL frames draw the landscape under the face; a snapshot,
    // painted on the message thread, gets it from here.
    if (hostContext != nullptr && view == softwareView && landscapeOnHost.load()
        && ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;

    // An opaque component has to cover its whole area, also before there is a picture.
    g.fillAll (palette::black);
    const auto area = getLocalBounds().toFloat();

    if (view == softwareView && landscapeImage.isValid())
    {
        // Low quality keeps the landscape's coarse pixels when stretched; the still below is
        // smoothed instead.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (landscapeImage, area);
    }
    else if (view == stillView && stillImage.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (stillImage, area);
    }
}

void Windscreen::resized()
{
    // A held picture is merely repainted at the new size. Without one, the still is asked for
    // again.
    if (view == stillView)
        takeStill();
}

bool Windscreen::hitTest (int x, int y)
{
    // Overriding hitTest replaces JUCE's own check of setInterceptsMouseClicks, so it is repeated
    // here.
    bool self = false, children = false;
    getInterceptsMouseClicks (self, children);
    if (! self)
        return false;

    // The scene decides by fractions of the area, measured at pixel centres: x = 0 in a width of
    // 200 is 0.0025.
    if (getWidth() > 0 && getHeight() > 0 && drive != nullptr)
        return drive->hitTest (((float) x + 0.5f) / (float) getWidth(), ((float) y + 0.5f) / (float) getHeight());

    return Component::hitTest (x, y);
}

void Windscreen::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    mouseDownX = e.position.x;
}

void Windscreen::mouseDrag (const juce::MouseEvent& e)
{
    // A quarter of the width means full steering, but at least 40 pixels: at 800 wide, a drag of
    // 100 to the right gives 0.5.
    const auto reach = std::max (40.0f, (float) getWidth() / 4.0f);
    steerMouse.exchange (juce::jlimit (-1.0f, 1.0f, (e.position.x - mouseDownX) / reach));
}

void Windscreen::mouseUp (const juce::MouseEvent&)
{
    // The wheel springs back to the middle, while keys and external steering keep their share.
    steerMouse.exchange (0.0f);
}

bool Windscreen::keyPressed (const juce::KeyPress& key)
{
    // Claims the arrow keys so that they are not passed on. The steering itself is set in
    // keyStateChanged, which also hears releases.
    return key.getKeyCode() == juce::KeyPress::leftKey || key.getKeyCode() == juce::KeyPress::rightKey;
}

bool Windscreen::keyStateChanged (bool)
{
    // Reads both keys afresh instead of following single events, so a press and a release in any
    // order end in the right state.
    return steerWithArrows (juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::leftKey),
                            juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::rightKey));
}

bool Windscreen::steerWithArrows (bool leftDown, bool rightDown) noexcept
{
    // Both keys together cancel to 0 but still count as handled.
    steerKeys.exchange ((rightDown ? 1.0f : 0.0f) - (leftDown ? 1.0f : 0.0f));
    return leftDown || rightDown;
}

void Windscreen::focusLost (FocusChangeType)
{
    // A key released after the focus has gone is not reported here, and the steering would stay
    // turned.
    steerKeys.exchange (0.0f);
}
} // namespace tamsvik::lanternfell
