/*
 * Keeps JUCE's Linux message queue moving inside a host in one of two ways. HostFdLoop mirrors
 * JUCE's descriptor list into the host and runs a descriptor's callback when the host reports it
 * ready. OwnMessageThread instead makes a thread of its own JUCE's message thread, and other
 * threads reach it through callOnMessageThread, which blocks until the call is done.
 */
#include "plugin/clap/ClapEventLoop.h"

#include "appkit/ThreadName.h"

#include <algorithm>

namespace juce
{
// JUCE's own step of its Linux message loop (juce_events).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tamsvik::clap
{
HostFdLoop::HostFdLoop (const clap_host_t& h, const clap_host_posix_fd_support_t& s) : host (h), support (s)
{
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    // JUCE may already be watching descriptors, and the listener hears only of later changes, so
    // the first list is fetched by hand.
    fdCallbacksChanged();
}

HostFdLoop::~HostFdLoop()
{
    // Deregistered first, so that no change of descriptors alters the list while it is walked
    // below.
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);

    if (support.unregister_fd != nullptr)
        for (const auto fd : registered)
            support.unregister_fd (&host, fd);
}

void HostFdLoop::onFd (int fd)
{
    // A report for a descriptor that has since been dropped is ignored.
    if (std::find (registered.begin(), registered.end(), fd) != registered.end())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void HostFdLoop::fdCallbacksChanged()
{
    auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
    // binary_search below needs the list sorted.
    std::sort (wanted.begin(), wanted.end());

    for (const auto fd : registered)
        if (! std::binary_search (wanted.begin(), wanted.end(), fd) && support.unregister_fd != nullptr)
            support.unregister_fd (&host, fd);

    std::vector<int> now;

    for (const auto fd : wanted)
    {
        const bool known = std::find (registered.begin(), registered.end(), fd) != registered.end();

        // With {5, 7} registered and {7, 9} wanted, 5 is unregistered, 7 kept and 9 offered to the
        // host. A refused descriptor stays off the list and is offered again at the next change.
        if (known || (support.register_fd != nullptr && support.register_fd (&host, fd, CLAP_POSIX_FD_READ)))
            now.push_back (fd);
    }

    registered = std::move (now);
}

//==============================================================================
OwnMessageThread::OwnMessageThread() : juce::Thread ("Sorrelwick Amp messages")
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        previousMessageThread = mm->getCurrentMessageThread();

    startThread();
    started.wait (10000);
}

OwnMessageThread::~OwnMessageThread()
{
    signalThreadShouldExit();
    stopThread (10000);

    // The host's thread, which made JUCE, takes the messages back.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        if (previousMessageThread != nullptr && juce::Thread::getCurrentThreadId() == previousMessageThread)
            mm->setCurrentThreadAsMessageThread();
}

void OwnMessageThread::callOnMessageThread (const std::function<void()>& call)
{
    auto* mm = juce::MessageManager::getInstance();

    if (mm->isThisTheMessageThread())
    {
        call();
        return;
    }

    struct Context
    {
        const std::function<void()>* call;
    } context { &call };

    // This waits for the message thread to run the call, so the context may live on this stack.
    // The message thread must not be waiting for the caller at that moment, or neither goes on.
    mm->callFunctionOnMessageThread ([] (void* c) -> void*
                                     {
                                         (*static_cast<Context*> (c)->call)();
                                         return nullptr;
                                     },
                                     &context);
}

void OwnMessageThread::run()
{
    quorvane::appkit::nameCurrentThread (getThreadName());
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    // Signalled only after the thread has become the message thread, which is what the constructor
    // waits for.
    started.signal();

    while (! threadShouldExit())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace tamsvik::clap
