#include "core/settings/SettingsLock.h"

namespace quorvane::appkit
{

juce::CriticalSection& ScopedSettingsLock::processLock()
{
    static juce::CriticalSection section;
    return section;
}

ScopedSettingsLock::ScopedSettingsLock (juce::InterProcessLock& interProcessLock, int timeoutMs)
    : fileLock (interProcessLock)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        if (processLock().tryEnter())
        {
            const auto left = (int) (deadline - juce::Time::getMillisecondCounterHiRes());

            if (fileLock.enter (juce::jmax (1, left)))
                locked = true;
            else
                processLock().exit();

            return;
        }

        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return;

        juce::Thread::sleep (1);
    }
}

ScopedSettingsLock::~ScopedSettingsLock()
{
    if (locked)
    {
        fileLock.exit();
        processLock().exit();
    }
}

juce::String lockNameFor (const juce::String& prefix, const juce::File& file)
{
    return prefix + juce::String::toHexString (file.getFullPathName().toLowerCase().hashCode64());
}

juce::String lockFilePathFor (const juce::String& prefix, const juce::File& file)
{
    // JUCE places a lock's file by its name; an absolute name keeps it out of
    // the shared temporary folder that any local user could block.
    return file.getParentDirectory().getChildFile (lockNameFor (prefix, file)).getFullPathName();
}

} // namespace quorvane::appkit
