// A race of our own on a GL thread, there to be found: with the project's
// ThreadSanitizer suppressions in force the report must still appear, or the
// suppressions hide more than the GL driver's own hand-overs.
//
// Once the context renders, the message thread stops calling into JUCE and
// waits on relaxed flags only. The GL thread then writes a plain field inside
// its renderer and waits the same way until the message thread has written
// it too: neither thread releases anything the other acquires in between, so
// the two writes are unordered every time.
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
using Flag = std::atomic<bool>;

/** Waits on a relaxed flag, which orders nothing, for at most 20 seconds. */
bool waitFor (const Flag& flag)
{
    for (int i = 0; i < 20000 && ! flag.load (std::memory_order_relaxed); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return flag.load (std::memory_order_relaxed);
}

struct DeliberateRace final : juce::OpenGLRenderer
{
    void newOpenGLContextCreated() override {}
    void openGLContextClosing() override {}

    void renderOpenGL() override
    {
        rendered.store (true, std::memory_order_relaxed);

        if (! armed.load (std::memory_order_relaxed) || glThreadWrote.load (std::memory_order_relaxed))
            return;

        // The signal fences keep the compiler from moving the plain write past
        // the flags; they order nothing between threads.
        unguarded = 1;
        std::atomic_signal_fence (std::memory_order_seq_cst);
        glThreadWrote.store (true, std::memory_order_relaxed);
        waitFor (messageThreadWrote);
    }

    // Apart from the flags: the checker keeps a few accesses per 8 bytes, and
    // the waiting loops' reads of a flag nearby would push the write out.
    alignas (64) int unguarded = 0;
    alignas (64) Flag rendered { false }, armed { false }, glThreadWrote { false }, messageThreadWrote { false };
};
} // namespace

int main()
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::puts ("no display");
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Component window;
    window.setSize (64, 64);
    window.addToDesktop (0);
    window.setVisible (true);

    DeliberateRace race;
    juce::OpenGLContext context;
    context.setRenderer (&race);
    context.setComponentPaintingEnabled (false);
    context.setContinuousRepainting (true);
    context.attachTo (window);

    const auto end = juce::Time::getMillisecondCounter() + 60000;

    while (! race.rendered.load (std::memory_order_relaxed) && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    race.armed.store (true, std::memory_order_relaxed);
    const auto raced = race.rendered.load (std::memory_order_relaxed) && waitFor (race.glThreadWrote);

    if (raced)
    {
        race.unguarded = 2;
        std::atomic_signal_fence (std::memory_order_seq_cst);
        race.messageThreadWrote.store (true, std::memory_order_relaxed);
    }

    context.detach();
    window.removeFromDesktop();
    std::puts (raced ? "both threads wrote the field" : "the GL thread never rendered");
    return raced ? 0 : 1;
}
