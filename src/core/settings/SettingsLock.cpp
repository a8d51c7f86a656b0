/*
 * Guards a settings file in two stages: a critical section keeps the process's own threads apart,
 * then a record lock on a separate file keeps processes apart. Both are needed, because POSIX
 * record locks belong to the process and never block its own threads. ScopedSettingsLock takes
 * them in that order within one shared timeout and releases them in reverse.
 */
#include "core/settings/SettingsLock.h"

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace quorvane::appkit
{

FileLock::FileLock (juce::File lockFile) : file (std::move (lockFile)) {}

FileLock::~FileLock()
{
    exit();
}

bool FileLock::enter (int timeoutMs)
{
    // Entries are not counted: however often enter succeeded, one exit releases the lock.
    if (handle >= 0)
        return true;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    if (! ensureFolder (file.getParentDirectory()))
        return false;

    // Close-on-exec: a started child process must not carry the lock's file along.
    handle = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (handle < 0)
        return false;

    // Start and length stay zero, which for a record lock means the whole file.
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;

    for (;;)
    {
        if (::fcntl (handle, F_SETLK, &region) == 0)
            return true;

        // Saved at once, since later calls may overwrite errno.
        const auto error = errno;

        // EAGAIN and EACCES mean another process holds the lock, and EINTR a signal; other errors
        // would not pass by waiting. The deadline is checked after the attempt, so a timeout of 0
        // still tries once.
        if ((error != EAGAIN && error != EACCES && error != EINTR) || juce::Time::getMillisecondCounterHiRes() >= deadline)
            break;

        juce::Thread::sleep (1);
    }

    ::close (handle);
    // Otherwise the next enter would take the closed descriptor for a held lock.
    handle = -1;
    return false;
}

void FileLock::exit()
{
    if (handle < 0)
        return;

    // Closing the descriptor releases its record lock.
    ::close (handle);
    handle = -1;
}

bool ensureFolder (const juce::File& folder)
{
    // Unlike File::createDirectory, this takes a level that another process
    // created a moment ago as made.
    std::error_code error;
    std::filesystem::create_directories (folder.getFullPathName().toStdString(), error);
    return folder.isDirectory();
}

juce::CriticalSection& ScopedSettingsLock::processLock()
{
    static juce::CriticalSection section;
    return section;
}

ScopedSettingsLock::ScopedSettingsLock (FileLock& interProcessLock, int timeoutMs)
    : fileLock (interProcessLock)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        if (processLock().tryEnter())
        {
            // If the critical section took 1500 of 2000 ms, 500 remain for the file lock; with
            // nothing left it still gets a brief try.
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
        // The file lock goes first: a thread let into the critical section earlier would find the
        // handle still open, count the lock as held, and then have it closed underneath.
        fileLock.exit();
        processLock().exit();
    }
}

juce::String lockNameFor (const juce::String& prefix, const juce::File& file)
{
    // Each process must derive the same name from the same path, or they would lock different
    // files.
    return prefix + juce::String::toHexString (file.getFullPathName().toLowerCase().hashCode64());
}

juce::File lockFileFor (const juce::String& prefix, const juce::File& file)
{
    return file.getParentDirectory().getChildFile (lockNameFor (prefix, file));
}

} // namespace quorvane::appkit
