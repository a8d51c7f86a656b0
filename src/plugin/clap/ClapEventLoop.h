#pragma once

#include "plugin/clap/ClapAbi.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace juce
{
// JUCE's Linux event loop as its own plug-in wrappers reach it (juce_events,
// native/juce_linux_EventLoopInternal.h, which its public headers leave out):
// the file descriptors it watches and a way to run the callback of one.
struct LinuxEventLoopInternal
{
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void fdCallbacksChanged() = 0;
    };

    static void registerLinuxEventLoopListener (Listener&);
    static void deregisterLinuxEventLoopListener (Listener&);
    static void invokeEventLoopCallbackForFd (int);
    static std::vector<int> getRegisteredFds();
};
} // namespace juce

namespace tamsvik::clap
{
/** Hands the file descriptors of JUCE's event loop (its message queue, the X
    display) to the host's posix-fd support, and runs their callbacks when the
    host reports them ready, so that JUCE's messages and window events run on
    the host's main thread. Follows JUCE as it adds and removes descriptors. */
class HostFdLoop : private juce::LinuxEventLoopInternal::Listener
{
public:
    HostFdLoop (const clap_host_t& host, const clap_host_posix_fd_support_t& support);
    ~HostFdLoop() override;

    /** The host's report that a descriptor is ready. */
    void onFd (int fd);

    const std::vector<int>& registeredFds() const noexcept { return registered; }

private:
    void fdCallbacksChanged() override;

    const clap_host_t& host;
    const clap_host_posix_fd_support_t& support;
    std::vector<int> registered;

    JUCE_DECLARE_NON_COPYABLE (HostFdLoop)
};

/** JUCE's message loop on a thread of the plug-in's own, for a host that can
    neither call a timer nor watch descriptors for it. While it runs, that
    thread is JUCE's message thread. */
class OwnMessageThread : private juce::Thread
{
public:
    OwnMessageThread();
    ~OwnMessageThread() override;

    /** Runs a call on the message thread and waits for it (at once when already there). */
    static void callOnMessageThread (const std::function<void()>& call);

private:
    void run() override;

    juce::WaitableEvent started;
    juce::Thread::ThreadID previousMessageThread = nullptr;

    JUCE_DECLARE_NON_COPYABLE (OwnMessageThread)
};
} // namespace tamsvik::clap
