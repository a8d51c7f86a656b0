/*
 * Checks how the checker's thread ends, restarts and is named. The scripts make a request hang,
 * trickle or ignore its cancel, and the tests time how long destruction or a whole check takes.
 * The fake server's atomic counters show when a request has begun and when it is gone.
 */
#include "appkit/UpdateCheckerFakes.h"

#include <gtest/gtest.h>

namespace quorvane::appkit::test
{
namespace
{
const std::string reply = R"({"schema":1,"latest":"1.1.0","outdated":true})";

// 1000 ms is the lowest timeout the checker does not raise, which keeps these tests short.
auto shortTimeout()
{
    return [] (UpdateChecker::Config& config) { config.timeoutMs = 1000; };
}

struct HangCase
{
    const char* name;
    FakeServer::Script script;
};

class UpdateCheckerThreads : public ::testing::TestWithParam<HangCase> {};

TEST_P (UpdateCheckerThreads, DestructionCancelsARequestInFlight)
{
    CheckerFixture fixture (shortTimeout());
    fixture.server->script = GetParam().script;
    bool delivered = false;
    fixture.checker().onResult = [&delivered] (const UpdateChecker::Result&) { delivered = true; };
    ASSERT_TRUE (fixture.checker().start());
    CheckerFixture::runUntil ([&] { return fixture.server->requests.load() == 1; });
    // The count goes up before the request is even built, so this pause lets the thread get into
    // the connect or read that is to be cancelled.
    juce::Thread::sleep (50);

    const auto before = juce::Time::getMillisecondCounter();
    fixture.destroyChecker();
    const auto took = (int) (juce::Time::getMillisecondCounter() - before);

    // The timeout plus 3 seconds is the longest that destruction may wait for the thread.
    EXPECT_LT (took, 1000 + 3000);
    EXPECT_EQ (fixture.server->cancels.load(), 1);
    EXPECT_EQ (fixture.server->destroyed.load(), 1);
    // Pumps the loop after destruction, so that a result still queued for the dead checker would
    // show up in delivered.
    CheckerFixture::runFor (50);
    EXPECT_FALSE (delivered);
}

// The last two flags are hangInConnect and hangInRead. The third row hangs nowhere, but waits 400
// ms before each read.
INSTANTIATE_TEST_SUITE_P (Table, UpdateCheckerThreads, ::testing::Values (
    HangCase { "neverConnects", { true, 200, {}, true, 0, true, false } },
    HangCase { "neverSends", { true, 200, {}, true, 0, false, true } },
    HangCase { "trickles", { true, 200, { reply, reply, reply }, true, 400 } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (UpdateCheckerStuckThreads, ARequestThatIgnoresCancelIsLeftToFinishNotKilled)
{
    std::shared_ptr<FakeServer> server;
    {
        CheckerFixture fixture (shortTimeout());
        // Keeps the server alive beyond the fixture, since the counters are read after it is gone.
        server = fixture.server;
        // 5500 ms is longer than the 4500 ms destruction may take below, so the checker has to
        // give up waiting while the call is still stuck.
        server->script = { true, 200, { reply }, true, 0, false, false, 5500 };
        ASSERT_TRUE (fixture.checker().start());
        // Wait until the request is inside its stuck call: a checker destroyed
        // before that never starts it, which is another case.
        CheckerFixture::runUntil ([&] { return server->connecting.load() == 1; });

        const auto before = juce::Time::getMillisecondCounter();
        fixture.destroyChecker();
        const auto took = (int) (juce::Time::getMillisecondCounter() - before);
        EXPECT_GE (took, 3500);
        EXPECT_LT (took, 1000 + 3000 + 500);
    }

    // The thread goes on to the end of its check and destroys its request itself.
    CheckerFixture::runUntil ([&] { return server->destroyed.load() == 1; }, 8000);
    // The count rises inside the request's destructor; this gives the thread time for whatever it
    // does after that.
    juce::Thread::sleep (50);
}

// Each byte is a chunk with a 10 ms delay, so the 4045 bytes would take over 40 seconds. The check
// must end near 2000 ms instead, reached but not ok.
TEST (UpdateCheckerDeadlineThreads, ASlowBodyEndsAtTwiceTheTimeout)
{
    CheckerFixture fixture (shortTimeout());
    std::vector<std::string> bytes;

    for (char c : std::string (4000, ' ') + reply)
        bytes.push_back (std::string (1, c));

    fixture.server->script = { true, 200, bytes, true, 10 };
    const auto before = juce::Time::getMillisecondCounter();
    const auto result = fixture.checkOnce();
    const auto took = (int) (juce::Time::getMillisecondCounter() - before);

    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.reached);
    EXPECT_GE (took, 1900);
    EXPECT_LT (took, 4000);
}

// The same checker is started five times, and checkOnce sets a new callback before each start.
TEST (UpdateCheckerRestartThreads, EachStartServesItsOwnCallback)
{
    CheckerFixture fixture;
    fixture.server->script = { true, 200, { reply } };

    for (int round = 0; round < 5; ++round)
        EXPECT_TRUE (fixture.checkOnce().newer) << round;
}
TEST (UpdateCheckerNamedThreads, TheCheckRunsOnAThreadNamedWithinTheSystemsLimit)
{
    // The name is the product, a blank and UpdateCheck, cut to 15 bytes. "Sorrelwick Amp" has 14
    // bytes, so only the blank still fits. With é it would be 16, and the cut falls before the é,
    // leaving 14.
    struct Case
    {
        const char* product;
        const char* threadName;
    };

    // 15 bytes at most, cut between whole characters ("é" is two bytes).
    for (const auto& c : { Case { "Sorrelwick Amp", "Sorrelwick Amp " }, Case { "Amp", "Amp UpdateCheck" },
                           Case { "Sorrelwick Ampé", "Sorrelwick Amp" } })
    {
        CheckerFixture fixture ([&c] (UpdateChecker::Config& config) { config.productName = juce::String::fromUTF8 (c.product); });
        fixture.server->script = { true, 200, { reply } };
        fixture.checkOnce();

        const std::lock_guard<std::mutex> held (fixture.server->mutex);
        EXPECT_EQ (fixture.server->lastThreadName, juce::String::fromUTF8 (c.threadName)) << c.product;
    }
}
} // namespace
} // namespace quorvane::appkit::test
