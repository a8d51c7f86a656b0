/*
 * Runs an update check on a background thread and delivers its outcome on the message thread.
 * `start` launches the thread, `fetchWith` builds the request, reads the body and parses it, and
 * the result is stored in the shared Work before an async update is triggered; `handleAsyncUpdate`
 * then writes the settings and calls `onResult`. The Work's lock guards the request in flight and
 * the way back to the checker. The destructor cuts that way and cancels the request before it
 * waits for the thread.
 */
#include "appkit/UpdateChecker.h"

#include "appkit/ThreadName.h"

namespace quorvane::appkit
{
namespace
{
// The constructor clamps the time-out to the first two, so 200 becomes 1000; the third is added to
// it when the destructor waits.
constexpr int shortestTimeoutMs = 1000, longestTimeoutMs = 30000, extraWaitMs = 3000;

bool isLowerWordCharacter (juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool isUrlCharacter (juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || juce::String ("#%&+,-./:=?@_~").containsChar (c);
}

juce::String userAgentHeader (const juce::String& productName)
{
    return "User-Agent: " + productName.removeCharacters (" ") + "-UpdateChecker\r\n";
}

juce::String nowInSeconds()
{
    return juce::String (juce::Time::currentTimeMillis() / 1000);
}

/** The body up to its first zero byte, when that part is well-formed UTF-8. */
std::optional<juce::String> utf8Text (const std::string& body)
{
    // Without a zero byte `find` gives npos, the largest size_t, so the minimum is the whole body.
    const auto length = std::min (body.find ('\0'), body.size());

    if (! UpdateChecker::isWellFormedUtf8 (std::string_view (body.data(), length)))
        return std::nullopt;

    return juce::String::fromUTF8 (body.data(), (int) length);
}
} // namespace

//==============================================================================
UpdateChecker::WebRequest::WebRequest (const juce::URL& url, const juce::String& headers, int timeoutMs)
    : stream (url, false)
{
    // A redirect could lead off https or to another host: it is not followed.
    stream.withExtraHeaders (headers).withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);
}

bool UpdateChecker::WebRequest::connect()
{
    return ! cancelled.load() && stream.connect (nullptr);
}

int UpdateChecker::WebRequest::statusCode()
{
    return stream.getStatusCode();
}

int UpdateChecker::WebRequest::read (void* buffer, int bytes)
{
    // A cancelled read looks like the end of the stream; `isComplete` tells the two apart.
    if (cancelled.load())
        return 0;

    const auto got = stream.read (buffer, bytes);

    if (got > 0)
        count += got;

    return got;
}

bool UpdateChecker::WebRequest::isComplete()
{
    if (cancelled.load() || stream.isError() || ! stream.isExhausted())
        return false;

    const auto total = stream.getTotalLength();
    const auto encoding = stream.getResponseHeaders()["Content-Encoding"].trim();

    // A negative total means the length is unknown. For an encoded body the announced length need
    // not match the bytes counted in `read`, so it is not compared. Otherwise 420 bytes of an
    // announced 500 are a cut-off answer.
    return total < 0 || (encoding.isNotEmpty() && ! encoding.equalsIgnoreCase ("identity")) || count >= total;
}

void UpdateChecker::WebRequest::cancel()
{
    // The flag is set first, so a thread that returns from an interrupted stream call finds it at
    // its next check.
    cancelled.store (true);
    stream.cancel();
}

//==============================================================================
struct UpdateChecker::Work
{
    explicit Work (const Config& c) : config (c) {}

    // A copy of its own, which the thread can still read once the checker is gone.
    const Config config;
    juce::CriticalSection lock;
    Request* inFlight = nullptr;         // guarded by lock
    UpdateChecker* owner = nullptr;      // guarded by lock; null once the checker is gone
    std::atomic<bool> exitSignalled { false }, running { false };
    // Manual reset: the signal stays until `start` clears it, so a wait after the end of a check
    // returns at once.
    juce::WaitableEvent finished { true };
    Result result;                       // written before the update is triggered
};

UpdateChecker::UpdateChecker (Config c) : config (std::move (c))
{
    // Must come before the Work copies the config, since requests take their time-out from that
    // copy.
    config.timeoutMs = juce::jlimit (shortestTimeoutMs, longestTimeoutMs, config.timeoutMs);
    work = std::make_shared<Work> (config);
    work->owner = this;
    work->finished.signal();

    if (auto* file = settingsFile())
    {
        file->reload();
        const auto seen = file->getValue (config.seenLatestKey);

        // The user has caught up with what was seen: forget it.
        if (seen.isNotEmpty() && ! isNewer (config.runningVersion, seen))
        {
            file->removeValue (config.seenLatestKey);
            file->saveIfNeeded();
        }
    }
}

UpdateChecker::~UpdateChecker()
{
    {
        // The thread clears `inFlight` under this lock before it destroys the request, so the
        // pointer cancelled here is still alive. Its trigger runs under the lock too: it comes
        // either before this block or not at all.
        const juce::ScopedLock held (work->lock);
        work->exitSignalled.store (true);
        work->owner = nullptr;

        if (work->inFlight != nullptr)
            work->inFlight->cancel();
    }

    joinOrLeave();
    // With the owner cleared no new update can be triggered, so this removes the last one that
    // could still reach the object.
    cancelPendingUpdate();
}

void UpdateChecker::joinOrLeave()
{
    // A std::thread destroyed while joinable ends the process, so every path past this test joins
    // or detaches. With a time-out of 5000 ms the wait lasts at most 8000 ms.
    if (! thread.joinable())
        return;

    // Every blocking step of a check is cancellable, so this wait ends. A
    // request that ignores its cancel is left to finish on its own: the thread
    // holds the work alive and no longer reaches this object.
    if (work->finished.wait (config.timeoutMs + extraWaitMs))
        thread.join();
    else
        thread.detach();
}

bool UpdateChecker::isChecking() const
{
    // The thread triggers the update before it clears `running`, and `running` is read first here,
    // so the handover leaves no gap in which an undelivered result goes unnoticed.
    return work->running.load() || isUpdatePending();
}

bool UpdateChecker::start()
{
    if (isChecking())
        return true;

    if (thread.joinable())
        thread.join(); // the last check has ended: only its handle is left

    work->running.store (true);
    work->finished.reset();

    try
    {
        // Captures the shared Work and a finished name, not `this`, because the thread may outlive
        // the checker.
        thread = std::thread ([w = work, name = config.productName + " UpdateChecker"]
        {
            nameCurrentThread (name);
            auto outcome = UpdateChecker::fetchWith (*w);

            {
                // Held across test and trigger, so the destructor cannot clear the owner in
                // between. The result is stored first because `handleAsyncUpdate` reads it.
                const juce::ScopedLock held (w->lock);

                if (! w->exitSignalled.load() && w->owner != nullptr)
                {
                    w->result = std::move (outcome);
                    w->owner->triggerAsyncUpdate();
                }
            }

            w->running.store (false);
            w->finished.signal();
        });
    }
    catch (const std::system_error&)
    {
        // Undoes the two steps before the launch; otherwise `isChecking` would stay true with no
        // thread to end it.
        work->running.store (false);
        work->finished.signal();
        return false;
    }

    return true;
}

//==============================================================================
juce::String UpdateChecker::hostOfSiteBase (const juce::String& siteBase)
{
    if (! siteBase.startsWith ("https://"))
        return {};

    const auto host = siteBase.substring (8);

    if (host.isEmpty() || host.length() > 253 || host.startsWithChar ('-') || host.startsWithChar ('.') || host.endsWithChar ('.'))
        return {};

    // Slashes, colons, '@' and capitals all fail here, so a base with a path, port, user name or
    // trailing slash yields no host.
    for (auto c : host)
        if (! (isLowerWordCharacter (c) || c == '.'))
            return {};

    return host;
}

bool UpdateChecker::isValidServiceId (const juce::String& id)
{
    // The id is put into the query as it stands, so the characters allowed are ones that need no
    // escaping.
    if (id.isEmpty() || id.length() > 64 || id.startsWithChar ('-'))
        return false;

    for (auto c : id)
        if (! isLowerWordCharacter (c))
            return false;

    return true;
}

bool UpdateChecker::isLinkToHost (const juce::String& url, const juce::String& host)
{
    if (host.isEmpty() || url.length() > 2048 || url.length() < host.length() + 8 || ! url.startsWith ("https://"))
        return false;

    for (auto c : url)
        if (! isUrlCharacter (c))
            return false;

    if (! url.substring (8, 8 + host.length()).equalsIgnoreCase (host))
        return false;

    // For the host github.com this is the character at 8 + 10 = 18. Zero means the link ends
    // there; a longer host name, a port or an '@' is refused.
    const auto after = url[8 + host.length()];
    return after == 0 || after == '/' || after == '?' || after == '#';
}

juce::String UpdateChecker::queriedHost() const
{
    if (config.serviceId.isNotEmpty())
        return hostOfSiteBase (config.siteBase);

    return feedHost;
}

juce::String UpdateChecker::releasesPageUrl() const
{
    return releasesPageOf (config);
}

void UpdateChecker::forgetSeenLatest()
{
    if (auto* file = settingsFile())
    {
        file->removeValue (config.seenLatestKey);
        file->saveIfNeeded();
    }
}

//==============================================================================
std::unique_ptr<UpdateChecker::Request> UpdateChecker::makeRequest (const Config& config, const juce::URL& url,
                                                                     const juce::String& headers)
{
    if (config.requestFactory)
        return config.requestFactory (url, headers, config.timeoutMs);

    return std::make_unique<WebRequest> (url, headers, config.timeoutMs);
}

UpdateChecker::Result UpdateChecker::fetch()
{
    // The result goes to the caller alone: neither the settings nor `onResult` is touched.
    return fetchWith (*work);
}

std::unique_ptr<UpdateChecker::Request> UpdateChecker::requestFor (const Config& config)
{
    juce::String address, headers;

    if (config.serviceId.isNotEmpty())
    {
        const auto host = hostOfSiteBase (config.siteBase);

        if (! isValidServiceId (config.serviceId) || host.isEmpty())
            return {};

        address = config.siteBase + "/api/latest?product=" + config.serviceId + "&v=" + versionQueryText (config.runningVersion);
        headers = userAgentHeader (config.productName) + "Accept: application/json";
    }
    else
    {
        // With a tag prefix the newest release of the repository may belong to another prefix, so
        // a list of up to 20 is fetched and `pickRelease` chooses from it.
        address = juce::String (feedApiOrigin) + "/repos/" + config.repository
                + (config.tagPrefix.isNotEmpty() ? "/releases?per_page=20" : "/releases/latest");
        headers = userAgentHeader (config.productName) + "Accept: application/vnd.github+json\r\nX-GitHub-Api-Version: 2022-11-28";
    }

    return makeRequest (config, juce::URL (address), headers);
}

bool UpdateChecker::readBody (Work& w, Request& request, std::string& body)
{
    // Twice the time-out, so 5000 allows 10000 ms. The counter wraps at 2^32; the signed
    // difference stays right across the wrap: deadline 100 minus counter 4294967290 gives 106.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) (2 * w.config.timeoutMs);
    auto beforeDeadline = [deadline] { return (int) (deadline - juce::Time::getMillisecondCounter()) > 0; };
    char slice[readSlice];

    while (body.size() < (size_t) bodyCap && ! w.exitSignalled.load() && beforeDeadline())
    {
        const auto want = (int) std::min ((size_t) readSlice, (size_t) bodyCap - body.size());
        const auto got = request.read (slice, want);

        // Zero or less can be the end, an error or a cancel; only a complete answer inside the
        // deadline counts as ended.
        if (got <= 0)
            return request.isComplete() && beforeDeadline();

        // The minimum keeps the append inside the slice even if a request reports more bytes than
        // were asked for.
        body.append (slice, (size_t) std::min (got, want));
    }

    return false;
}

UpdateChecker::Result UpdateChecker::fetchWith (Work& w)
{
    const auto& config = w.config;
    auto request = requestFor (config);

    if (request == nullptr)
        return {};

    {
        // Testing the exit signal and publishing the request under one lock means the destructor
        // either stops the check here or finds a request to cancel.
        const juce::ScopedLock held (w.lock);

        if (w.exitSignalled.load())
            return {};

        w.inFlight = request.get();
    }

    auto reached = request->connect();
    const auto status = reached ? request->statusCode() : 0;
    std::string body;
    bool complete = false;

    // Redirects are not followed, so a 3xx is no answer from the server asked.
    if (status >= 300 && status < 400)
        reached = false;

    if (status == 200)
        complete = readBody (w, *request, body);

    {
        // Must come before the reset below, or the destructor could cancel a destroyed request.
        const juce::ScopedLock held (w.lock);
        w.inFlight = nullptr;
    }

    request.reset();

    Result result;

    if (w.exitSignalled.load() || body.empty())
    {
        result.reached = reached;
        return result;
    }

    if (config.serviceId.isNotEmpty())
    {
        if (complete)
            result = resultFromService (config, body);
    }
    else if (const auto text = utf8Text (body))
    {
        result = resultFromReleaseFeed (config, *text, config.tagPrefix.isNotEmpty());
    }

    // The parsers return a fresh result with `reached` false, so it is filled in last.
    result.reached = reached;
    return result;
}

UpdateChecker::Result UpdateChecker::resultFromService (std::string_view body) const
{
    return resultFromService (config, body);
}

UpdateChecker::Result UpdateChecker::resultFromReleaseFeed (const juce::String& text, bool list) const
{
    return resultFromReleaseFeed (config, text, list);
}

UpdateChecker::Result UpdateChecker::resultFromService (const Config& config, std::string_view body)
{
    const auto reply = parseServiceReply (body);

    if (! reply.ok)
        return {};

    Result result;
    result.ok = true;
    result.latest = reply.latest;
    const auto host = hostOfSiteBase (config.siteBase);
    result.url = isLinkToHost (reply.url, host) ? reply.url : releasesPageOf (config);
    const auto notes = reply.notes.toStdString();
    result.notes = sanitiseText (notes);
    result.newer = isNewer (config.runningVersion, result.latest);
    return result;
}

UpdateChecker::Result UpdateChecker::resultFromReleaseFeed (const Config& config, const juce::String& text, bool list)
{
    // Text that is not valid JSON parses to a void value, which the array or object test below
    // turns into a failed result.
    const auto parsed = juce::JSON::parse (text);
    juce::var element;
    juce::String tag;

    if (list)
    {
        const auto* releases = parsed.getArray();

        if (releases == nullptr)
            return {};

        // Drafts and prereleases stay in as ineligible entries, so an index into the candidates
        // also fits the releases.
        std::vector<ReleaseCandidate> candidates;

        for (const auto& release : *releases)
            candidates.push_back ({ release["tag_name"].toString().trim(),
                                    ! ((bool) release["draft"] || (bool) release["prerelease"]) });

        const auto index = pickRelease (candidates, config.tagPrefix);

        if (index < 0)
            return {};

        element = releases->getReference (index);
        // With the prefix "app-", the tag "app-v1.2.0" leaves "v1.2.0" for `versionFromTag`.
        tag = candidates[(size_t) index].tag.substring (config.tagPrefix.length());
    }
    else
    {
        element = parsed;
        tag = element["tag_name"].toString();
    }

    if (! element.isObject())
        return {};

    Result result;
    result.latest = versionFromTag (tag);

    if (! isValidVersionText (result.latest))
        return {};

    result.ok = true;
    // The feed's link and name are outside input like the service's: checked and cleaned the same way.
    const auto link = element["html_url"].toString();
    result.url = isLinkToHost (link, feedHost) ? link : releasesPageOf (config);
    result.notes = sanitiseText (element["name"].toString().toStdString());
    result.newer = isNewer (config.runningVersion, result.latest);
    return result;
}

juce::String UpdateChecker::releasesPageOf (const Config& config)
{
    if (config.serviceId.isNotEmpty())
        return config.pageLink.isNotEmpty() ? config.pageLink : config.siteBase;

    return juce::String (feedWebOrigin) + "/" + config.repository + (config.tagPrefix.isNotEmpty() ? "/releases" : "/releases/latest");
}

//==============================================================================
void UpdateChecker::handleAsyncUpdate()
{
    Result result;

    {
        // Copied under the lock and used outside it, so the callback does not run with the lock
        // held.
        const juce::ScopedLock held (work->lock);
        result = work->result;
    }

    if (auto* file = settingsFile())
    {
        // A failed check leaves the remembered version as it was.
        if (result.ok)
        {
            if (result.newer && result.latest.isNotEmpty())
                file->setValue (config.seenLatestKey, result.latest);
            else
                file->removeValue (config.seenLatestKey);
        }

        // A service that answers with status 500 still counts as asked and gets a time stamp; a
        // feed must give a usable release.
        if (result.ok || (config.serviceId.isNotEmpty() && result.reached))
            file->setValue (config.lastCheckKey, nowInSeconds());

        file->saveIfNeeded();
    }

    // Emptying `onResult` first makes the callback one-shot and lets it set a new one without
    // destroying the function that is running.
    if (auto callback = std::exchange (onResult, nullptr))
        callback (result);
}
} // namespace quorvane::appkit
