#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane::appkit
{
/** Asks, on a thread of its own, whether a newer release of the product
    exists: from the maker's update service, or from a public release feed.
    The outcome reaches one callback on the message thread per start.

    It also keeps the newest version seen and the time of the last check in
    the update settings file. Nothing starts a check but the about panel. */
class UpdateChecker : private juce::AsyncUpdater
{
public:
    //==============================================================================
    // Version texts and replies (pure, any thread).

    struct Version
    {
        int major = 0, minor = 0, patch = 0;

        bool isZero() const noexcept { return major == 0 && minor == 0 && patch == 0; }
        bool operator== (const Version& other) const noexcept
        {
            return major == other.major && minor == other.minor && patch == other.patch;
        }
        bool operator> (const Version& other) const noexcept;
    };

    /** Lenient reading: what can be read of up to three dotted parts; 0.0.0 for a part of more than six digits. */
    static Version parseVersion (const juce::String& text);
    /** Strict reading: an optional "v", three dotted parts of 1 to 6 digits and nothing else. */
    static bool isValidVersionText (const juce::String& text);
    /** True when the candidate is a valid, non-zero version above the running one
        (an empty or invalid running version is older than any valid candidate). */
    static bool isNewer (const juce::String& running, const juce::String& candidate);
    /** "X.Y.Z" in plain decimal after the lenient reading. */
    static juce::String versionQueryText (const juce::String& text);
    /** Appends one code point as standard UTF-8. */
    static void appendUtf8 (juce::juce_wchar codePoint, std::string& text);

    /** A small strict reader for the flat JSON object of the service reply. */
    struct JsonReader
    {
        enum class Kind { string, integer, real, boolean, null };

        struct Member
        {
            std::string key;
            Kind kind = Kind::null;
            std::string text;
            int64_t integer = 0;
            bool boolean = false;
        };

        static constexpr size_t maxMembers = 32;
        static constexpr int64_t largestInteger = 9007199254740991; // 2^53 - 1

        /** The members of a flat object; empty on any fault. */
        static std::optional<std::vector<Member>> readObject (std::string_view body);

        std::string_view text;
        size_t at = 0;

        bool readString (std::string& out);
        bool readNumber (Member& out);
        void skipSpace() noexcept;

        // The readers' steps.
        bool readEscape (std::string& out);
        bool readUnicodeEscape (std::string& out);
        bool readHex4 (uint32_t& value);
        bool digitAt (size_t) const noexcept;
        size_t skipDigits() noexcept;
        bool skipFractionAndExponent (bool& real) noexcept;
        bool integerValue (size_t start, size_t end, int64_t& value) const noexcept;
        bool word (std::string_view) noexcept;
        bool readValue (Member&);
    };

    struct ServiceReply
    {
        bool ok = false;
        juce::String latest;
        bool outdated = false;
        juce::String url, notes;
    };

    static ServiceReply parseServiceReply (std::string_view body);
    /** Reply text made safe to show: valid UTF-8 only, no controls or direction
        marks, at most 1000 code points, trimmed. */
    static juce::String sanitiseText (std::string_view text);
    static juce::String versionFromTag (const juce::String& tag);
    /** No overlong forms, surrogates, code points above U+10FFFF or cut-off sequences. */
    static bool isWellFormedUtf8 (std::string_view text);

    struct ReleaseCandidate
    {
        juce::String tag;
        bool eligible = true;
    };

    /** The index of the newest eligible release whose tag is prefix + version, or -1. */
    static int pickRelease (const std::vector<ReleaseCandidate>& candidates, const juce::String& prefix);

    //==============================================================================
    /** One HTTP GET. Every call may come on the checker thread; `cancel` may
        come on another thread and makes blocking calls return soon. */
    class Request
    {
    public:
        virtual ~Request() = default;
        virtual bool connect() = 0;
        virtual int statusCode() = 0;
        virtual int read (void* buffer, int bytes) = 0;
        virtual bool isComplete() = 0;
        virtual void cancel() = 0;
    };

    using RequestFactory = std::function<std::unique_ptr<Request> (const juce::URL&, const juce::String& headers, int timeoutMs)>;

    /** A GET over JUCE's web stream (curl, TLS peer verification on). It
        follows no redirect: an answer of 3xx is not a reply. */
    class WebRequest : public Request
    {
    public:
        WebRequest (const juce::URL& url, const juce::String& headers, int timeoutMs);

        bool connect() override;
        int statusCode() override;
        int read (void* buffer, int bytes) override;
        bool isComplete() override;
        void cancel() override;

    private:
        juce::WebInputStream stream;
        std::atomic<bool> cancelled { false };
        int64_t count = 0;
    };

    //==============================================================================
    struct Config
    {
        juce::String repository;
        juce::String tagPrefix;
        juce::String productName;
        juce::String runningVersion;
        std::function<juce::PropertiesFile*()> settings;
        juce::String seenLatestKey { "updateLastSeenLatest" };
        juce::String lastCheckKey { "updateLastCheckEpoch" };
        juce::String autoCheckKey { "updateAutoCheck" };
        int64_t intervalMs = 86400000;
        int timeoutMs = 5000;
        juce::String serviceId;
        juce::String siteBase { defaultSiteBase };
        juce::String pageLink;
        RequestFactory requestFactory;
    };

    struct Result
    {
        bool ok = false, newer = false;
        juce::String latest, url, notes;
        bool reached = false;
    };

    static constexpr const char* defaultSiteBase = "https://velmora.example";
    static constexpr const char* feedHost = "github.com";
    static constexpr const char* feedWebOrigin = "https://github.com";
    static constexpr const char* feedApiOrigin = "https://api.github.com";
    static constexpr int bodyCap = 1048576;
    static constexpr int readSlice = 1024;

    explicit UpdateChecker (Config);
    ~UpdateChecker() override;

    const Config& getConfig() const noexcept { return config; }
    juce::PropertiesFile* settingsFile() const { return config.settings ? config.settings() : nullptr; }

    /** The host a check asks; empty when the configuration cannot be asked. */
    juce::String queriedHost() const;
    juce::String releasesPageUrl() const;
    void forgetSeenLatest();

    /** The callback that receives the next result, once, on the message thread. */
    std::function<void (const Result&)> onResult;

    /** Starts a check on the checker thread unless one runs or waits to be
        delivered; false when no thread could be started. */
    bool start();
    /** A check runs, or its result waits for the message thread. */
    bool isChecking() const;

    /** One check, on the calling thread. */
    Result fetch();
    Result resultFromService (std::string_view body) const;
    Result resultFromReleaseFeed (const juce::String& text, bool list) const;

    /** A link from a reply accepted only when it is https to exactly that host, in plain URL characters. */
    static bool isLinkToHost (const juce::String& url, const juce::String& host);
    static bool isValidServiceId (const juce::String& id);
    /** The host of "https://" + host with nothing after it; empty otherwise. */
    static juce::String hostOfSiteBase (const juce::String& siteBase);

private:
    struct Work;

    void handleAsyncUpdate() override;
    void joinOrLeave();

    static Result fetchWith (Work&);
    /** The request for the feed or the service the config names; null when it names none that may be asked. */
    static std::unique_ptr<Request> requestFor (const Config&);
    /** Reads an answer's body, up to the cap, until the end, the exit signal or twice the time-out; true when it ended. */
    static bool readBody (Work&, Request&, std::string& body);
    static std::unique_ptr<Request> makeRequest (const Config&, const juce::URL&, const juce::String& headers);
    static Result resultFromService (const Config&, std::string_view body);
    static Result resultFromReleaseFeed (const Config&, const juce::String& text, bool list);
    static juce::String releasesPageOf (const Config&);

    Config config;
    // What the checker thread touches lives here, so that a thread that
    // outlives the destructor's wait never reaches a destroyed checker.
    std::shared_ptr<Work> work;
    std::thread thread;
};
} // namespace quorvane::appkit
