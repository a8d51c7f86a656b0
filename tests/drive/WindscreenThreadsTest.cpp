// The windscreen's hand-over between the message thread and the GL thread,
// for ThreadSanitizer: a thread in the GL thread's role renders frames while
// the message thread writes the control state, swaps providers, ticks,
// switches views and takes stills.
#include "drive/FakeDrive.h"
#include "drive/Windscreen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using tamsvik::lanternfell::Windscreen;
using tamsvik::test::FakeDrive;

// The two checks at the end only show that both threads did real work; a race shows up as a
// sanitizer report, not as a failed expectation.
TEST (WindscreenThreads, FramesRunWhileTheMessageThreadSteers)
{
    auto record = std::make_shared<FakeDrive::Record>();
    // Written before the thread starts, so no frame can read it at the same time.
    record->gpuMs = 2.0f;
    juce::OpenGLContext host;
    Windscreen screen (std::make_unique<FakeDrive> (record));
    screen.setSize (320, 80);
    screen.hostOn (host);
    screen.setView (Windscreen::gpuView);
    screen.applyView();

    std::atomic<bool> running { true };
    std::atomic<int> frames { 0 };
    std::thread gl ([&]
    {
        while (running.load())
        {
            screen.renderFrame (0, 0, 320, 80, 0);
            frames.fetch_add (1);
            std::this_thread::yield();
        }
    });

    auto stills = 0;
    for (int i = 0; i < 400; ++i)
    {
        screen.setGear (1 + i % 4);
        screen.setTurbo ((i & 1) != 0);
        screen.setWipers (i % 4);
        screen.setSearchlights (i % 4);
        screen.setSteering ((float) (i % 7) / 7.0f - 0.5f);
        // Each round replaces a provider that a frame on the other thread may be calling.
        screen.setListeningProvider ([i] { return i % 3 != 0; });
        screen.setHearingProvider ([] { return tamsvik::worlds::Ear::Heard { 0.5f, 0.25f }; });
        screen.tick();
        juce::ignoreUnused (screen.speedKmh(), screen.frameStats(), screen.getSteering());

        // Rounds 25, 75 and so on up to 375 ask for a still, and the check comes twenty rounds
        // later. The sleeps alone leave the GL thread at least 4 ms to render the posed frame, and
        // the ticks between pick it up.
        if (i % 50 == 25)
        {
            screen.clearStill();
            screen.setView (Windscreen::stillView);
            screen.applyView();
        }
        if (i % 50 == 45)
        {
            stills += screen.getStillImage().isValid() ? 1 : 0;
            screen.setView (Windscreen::gpuView);
            screen.applyView();
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    // The thread holds screen, running and frames by reference, so it must be joined before they
    // go out of scope. Destroying a joinable std::thread would end the program.
    running.store (false);
    gl.join();
    EXPECT_GT (frames.load(), 0);
    EXPECT_GT (stills, 0);
}
