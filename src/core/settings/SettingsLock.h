#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::appkit
{

/** An exclusive lock between processes on a file of the user's own folder
    (a POSIX record lock). JUCE's InterProcessLock keeps its files in a
    folder that every local user can write, and reports a lock file it could
    not open as locked; this one creates its folder and file as needed and
    fails when it cannot hold the lock. One holder per process at a time:
    the settings lock's critical section sees to that. */
class FileLock
{
public:
    explicit FileLock (juce::File lockFile);
    ~FileLock();

    /** Tries every millisecond until the timeout; true once held. */
    bool enter (int timeoutMs);
    void exit();

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
    int handle = -1;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};

/** The lock every access to one settings file takes: first a critical section
    shared by the whole process, then a named lock between processes whose
    file lies in the user's own folder beside the settings file.

    Taking it gives up after the timeout; `isLocked` tells whether it was had. */
class ScopedSettingsLock
{
public:
    ScopedSettingsLock (FileLock& interProcessLock, int timeoutMs = 2000);
    ~ScopedSettingsLock();

    bool isLocked() const noexcept { return locked; }

    /** The critical section that every settings store of the process shares. */
    static juce::CriticalSection& processLock();

private:
    FileLock& fileLock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedSettingsLock)
};

/** prefix + the lower-case hexadecimal 64-bit hash of the lower-cased path. */
juce::String lockNameFor (const juce::String& prefix, const juce::File& file);

/** The inter-process lock file of a file: named lockNameFor (prefix, file),
    in the file's own folder. */
juce::File lockFileFor (const juce::String& prefix, const juce::File& file);

/** Creates a folder, also when another process creates it at the same time. */
bool ensureFolder (const juce::File& folder);

} // namespace quorvane::appkit
