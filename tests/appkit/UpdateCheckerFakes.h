/*
 * Runs an UpdateChecker against scripted answers. CheckerFixture gives the checker a request
 * factory that notes what was asked in a shared FakeServer and hands back a FakeRequest. The
 * request copies the server's script when it is made and plays it through connect, statusCode,
 * read and isComplete, while cancel may come from another thread. Results are awaited by pumping
 * the message loop with runUntil or runFor. The server is held by shared pointers, so it can
 * outlive the fixture.
 */
#pragma once

#include "appkit/UpdateChecker.h"
#include "support/TestFolders.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <mutex>
#include <pthread.h>
#include <thread>

namespace quorvane::appkit::test
{
/** Canned answers for the checker's request seam: no network is ever used. */
struct FakeServer
{
    struct Script
    {
        bool connects = true;
        int status = 200;
        std::vector<std::string> chunks;
        bool complete = true;
        int delayPerReadMs = 0;
        /** connect or read blocks until cancelled (a server that never answers). */
        bool hangInConnect = false, hangInRead = false;
        /** Blocks this long whatever cancel says (a stuck library call). */
        int stuckMs = 0;
    };

    // Set this before a check starts: the request copies it in its constructor without taking the
    // mutex. A later change reaches only later requests.
    Script script;
    std::atomic<int> requests { 0 }, cancels { 0 }, destroyed { 0 };
    /** Requests whose connect has begun: past this point the checker can only cancel them. */
    std::atomic<int> connecting { 0 };
    std::mutex mutex;
    juce::String lastUrl, lastHeaders;
    /** The name the system gives the thread that asked. */
    juce::String lastThreadName;
    int lastTimeout = 0;
};

class FakeRequest : public UpdateChecker::Request
{
public:
    FakeRequest (std::shared_ptr<FakeServer> s) : server (std::move (s)), script (server->script) {}
    ~FakeRequest() override { ++server->destroyed; }

    bool connect() override
    {
        ++server->connecting;

        if (script.stuckMs > 0)
            juce::Thread::sleep (script.stuckMs);

        if (script.hangInConnect)
            waitForCancel();

        // waitForCancel returns only after a cancel, so a hanging connect ends here as a failure
        // even when the script says it connects.
        return script.connects && ! cancelled.load();
    }

    int statusCode() override { return script.status; }

    int read (void* buffer, int bytes) override
    {
        if (script.hangInRead)
            waitForCancel();

        // Sleeps in steps of 5 ms so that a cancel cuts a long delay short: 400 ms is up to 80
        // steps.
        for (int slept = 0; slept < script.delayPerReadMs && ! cancelled.load(); slept += 5)
            juce::Thread::sleep (5);

        // Zero stands for the end of the body and for a cancelled request alike; isComplete tells
        // them apart.
        if (cancelled.load() || chunk >= script.chunks.size())
            return 0;

        const auto& text = script.chunks[chunk];
        // One read never crosses a chunk border. A chunk of 7 bytes read with room for 4 gives 4,
        // then 3, and only then does the next chunk begin.
        const auto n = (int) std::min ((size_t) bytes, text.size() - offset);
        std::memcpy (buffer, text.data() + offset, (size_t) n);
        offset += (size_t) n;

        if (offset == text.size())
        {
            ++chunk;
            offset = 0;
        }

        return n;
    }

    bool isComplete() override { return script.complete && ! cancelled.load(); }

    void cancel() override
    {
        ++server->cancels;
        cancelled.store (true);
    }

private:
    void waitForCancel()
    {
        while (! cancelled.load())
            juce::Thread::sleep (2);
    }

    std::shared_ptr<FakeServer> server;
    const FakeServer::Script script;
    std::atomic<bool> cancelled { false };
    size_t chunk = 0, offset = 0;
};

/** A checker of the maker's service with settings in a temporary folder and the fake server behind it. */
class CheckerFixture
{
public:
    using Adjust = std::function<void (UpdateChecker::Config&)>;
    using Prepare = std::function<void (juce::PropertiesFile&)>;

    // prepare fills the settings file before the checker exists, so its constructor already sees
    // those values. adjust runs after the defaults are set and can replace them.
    explicit CheckerFixture (Adjust adjust = {}, Prepare prepare = {})
    {
        file = std::make_unique<juce::PropertiesFile> (folder / "update.settings", juce::PropertiesFile::Options());

        if (prepare)
            prepare (*file);

        UpdateChecker::Config config;
        config.productName = "sorrelwick-amp";
        config.runningVersion = "1.0.0";
        config.serviceId = "velmora-sorrelwick-amp";
        config.pageLink = "https://velmora.example/amps/sorrelwick-amp?utm_source=sorrelwick-amp&utm_medium=plugin";
        config.settings = [this] { return file.get(); };
        // Holds the server by value, not through the fixture, because a stuck checker thread may
        // still use it after the fixture is gone.
        config.requestFactory = [s = server] (const juce::URL& url, const juce::String& headers, int timeoutMs)
        {
            ++s->requests;
            {
                const std::lock_guard<std::mutex> held (s->mutex);
                s->lastUrl = url.toString (true);
                s->lastHeaders = headers;
                s->lastTimeout = timeoutMs;
                char name[64] = {};
                pthread_getname_np (pthread_self(), name, sizeof (name));
                s->lastThreadName = juce::String::fromUTF8 (name);
            }
            return std::make_unique<FakeRequest> (s);
        };

        if (adjust)
            adjust (config);

        check = std::make_unique<UpdateChecker> (std::move (config));
    }

    ~CheckerFixture()
    {
        // The checker goes first, while the settings file that its config reaches through this
        // fixture still exists.
        check.reset();
    }

    UpdateChecker& checker() { return *check; }
    juce::PropertiesFile& settings() { return *file; }
    void destroyChecker() { check.reset(); }

    /** The settings as another process would read them from disk. */
    std::unique_ptr<juce::PropertiesFile> reloadedSettings() const
    {
        return std::make_unique<juce::PropertiesFile> (folder / "update.settings", juce::PropertiesFile::Options());
    }

    // Runs one check to its end. The request count restarts at zero, so with several checks on one
    // fixture it covers the last one only. On a timeout runUntil fails the test and a default
    // Result is returned.
    UpdateChecker::Result checkOnce()
    {
        std::optional<UpdateChecker::Result> got;
        server->requests = 0;
        check->onResult = [&got] (const UpdateChecker::Result& r) { got = r; };

        if (! check->start())
            ADD_FAILURE() << "the checker thread did not start";

        runUntil ([&got] { return got.has_value(); });
        return got.value_or (UpdateChecker::Result {});
    }

    // done is asked again for the final expectation, so it must give the same answer when
    // repeated. The loop runs in slices of 5 ms to let posted callbacks through.
    static void runUntil (const std::function<bool()>& done, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! done() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        EXPECT_TRUE (done()) << "timed out";
    }

    static void runFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();

private:
    tamsvik::test::TemporaryFolder folder;
    std::unique_ptr<juce::PropertiesFile> file;
    std::unique_ptr<UpdateChecker> check;
};
} // namespace quorvane::appkit::test
