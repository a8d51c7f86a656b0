/*
 * Checks web links and starts xdg-open on them, behind a replaceable process-wide opener.
 * Components call openLinkThroughOpener, which by default reaches openLink and its check; a
 * replacement opener gets the link unchecked.
 */
#include "appkit/LinkLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace quorvane::appkit
{
bool isOpenableLink (const juce::String& link)
{
    if (! link.startsWith ("https://") || link.length() > 2048)
        return false;

    const auto host = link.substring (8).upToFirstOccurrenceOf ("/", false, false)
                          .upToFirstOccurrenceOf ("?", false, false)
                          .upToFirstOccurrenceOf ("#", false, false);

    if (host.isEmpty() || host.startsWithChar ('-') || host.startsWithChar ('.'))
        return false;

    for (auto c : link)
        if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || juce::String ("#%&+,-./:=?@_~").containsChar (c)))
            return false;

    return true;
}

bool openLink (const juce::URL& link)
{
    const auto text = link.toString (true);

    if (! isOpenableLink (text))
        return false;

    const auto address = text.toStdString();
    char program[] = "xdg-open";
    char* arguments[] = { program, const_cast<char*> (address.c_str()), nullptr };
    pid_t child = 0;

    // The program is searched for in PATH. Success means only that it started, not that a page
    // opened.
    if (posix_spawnp (&child, program, nullptr, nullptr, arguments, environ) != 0)
        return false;

    // xdg-open hands the link to the browser and ends; reap it off the message thread.
    juce::Thread::launch ([child]
    {
        // Without this wait the ended child would stay a zombie.
        int status = 0;
        waitpid (child, &status, 0);
    });
    return true;
}

LinkOpener& linkOpener()
{
    // Returned by reference, so assigning to it changes the opener for all callers; an empty one
    // makes opening return false.
    static LinkOpener opener = openLink;
    return opener;
}

bool openLinkThroughOpener (const juce::URL& link)
{
    return linkOpener() ? linkOpener() (link) : false;
}
} // namespace quorvane::appkit
