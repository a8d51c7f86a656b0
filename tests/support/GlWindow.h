#pragma once

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdlib>
#include <functional>

namespace tamsvik::test
{
/** A small window on the display with an OpenGL 3.2 core context attached,
    for running code on its GL thread. `open` is false when there is no
    display or no GL; callers skip then. Use from the message thread. */
class GlWindow
{
public:
    GlWindow() = default;
    ~GlWindow() { close(); }

    bool open (int width = 64, int height = 64)
    {
        if (std::getenv ("DISPLAY") == nullptr || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return false;

        window.setOpaque (true);
        window.setSize (width, height);
        window.addToDesktop (0);
        window.setVisible (true);
        context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
        context.setComponentPaintingEnabled (false);
        context.setContinuousRepainting (false);
        context.attachTo (window);
        attached = true;

        auto coreProfile = false;
        const auto ran = run ([&coreProfile]
        {
            using namespace juce::gl;
            GLint major = 0, minor = 0;
            glGetIntegerv (GL_MAJOR_VERSION, &major);
            glGetIntegerv (GL_MINOR_VERSION, &minor);
            coreProfile = major > 3 || (major == 3 && minor >= 2);
        }, 20000);
        return ran && coreProfile;
    }

    /** Runs `fn` on the GL thread with the context current; false when it
        did not start within the time. Once started it is waited for to its
        end, however slow the machine: `fn` reaches into the caller's frame. */
    bool run (std::function<void()> fn, int timeoutMs = 60000)
    {
        if (! attached)
            return false;

        auto started = std::make_shared<std::atomic<bool>> (false), done = std::make_shared<std::atomic<bool>> (false);
        context.executeOnGLThread ([fn, started, done] (juce::OpenGLContext&)
        {
            started->store (true);
            fn();
            done->store (true);
        }, false);

        const auto start = juce::Time::getMillisecondCounter();
        while (! done->load() && (started->load() || juce::Time::getMillisecondCounter() - start < (juce::uint32) timeoutMs))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return done->load();
    }

    unsigned int framebuffer() const { return context.getFrameBufferID(); }

    void close()
    {
        if (attached)
            context.detach();
        attached = false;
        window.removeFromDesktop();
    }

private:
    /** Opaque, so it paints all of itself: JUCE asserts on an opaque component that does not. */
    struct BlackWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    BlackWindow window;
    juce::OpenGLContext context;
    bool attached = false;
};
} // namespace tamsvik::test
