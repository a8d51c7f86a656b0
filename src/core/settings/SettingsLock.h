#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::appkit
{

/** The lock every access to one settings file takes: first a critical section
    shared by the whole process, then a named lock between processes whose
    file lies in the user's own folder beside the settings file.

    Taking it gives up after the timeout; `isLocked` tells whether it was had. */
class ScopedSettingsLock
{
public:
    ScopedSettingsLock (juce::InterProcessLock& interProcessLock, int timeoutMs = 2000);
    ~ScopedSettingsLock();

    bool isLocked() const noexcept { return locked; }

    /** The critical section that every settings store of the process shares. */
    static juce::CriticalSection& processLock();

private:
    juce::InterProcessLock& fileLock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedSettingsLock)
};

/** prefix + the lower-case hexadecimal 64-bit hash of the lower-cased path. */
juce::String lockNameFor (const juce::String& prefix, const juce::File& file);

/** The inter-process lock of a file: named lockNameFor (prefix, file), kept
    as a file of that name in the file's own folder. */
juce::String lockFilePathFor (const juce::String& prefix, const juce::File& file);

} // namespace quorvane::appkit
