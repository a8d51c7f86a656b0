/*
 * Turns update service replies and release tags into checked version numbers, texts and picks.
 * parseServiceReply has the JsonReader split a body into a flat list of members, then tests their
 * kinds and values before it fills in a reply. The read methods share one cursor, at, which moves
 * only forward, and the first false from any of them makes readObject drop the whole body.
 * Versions take two steps: isValidVersionText judges the form and the lenient parseVersion
 * supplies the numbers, so a caller that needs an exact version must validate first. decodeUtf8
 * serves the string reader, sanitiseText and isWellFormedUtf8 alike.
 */
#include "appkit/UpdateChecker.h"

namespace quorvane::appkit
{
namespace
{
// Six digits keep each part at 999999 or less, so the sums in parseVersion fit an int.
constexpr int longestVersionPart = 6;

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

/** Decodes one UTF-8 sequence at text[at]; false for a malformed, overlong,
    surrogate, out-of-range or cut-off sequence. */
bool decodeUtf8 (std::string_view text, size_t& at, juce::juce_wchar& codePoint) noexcept
{
    // The caller must ensure at < text.size(). On failure at stays where it was, so loops have to
    // stop on false or they would spin.
    const auto lead = (uint8_t) text[at];

    if (lead < 0x80)
    {
        codePoint = lead;
        ++at;
        return true;
    }

    int extra = 0;
    uint32_t value = 0, smallest = 0;

    // The lead byte gives the number of continuation bytes, its own payload bits and the smallest
    // value that needs this length. For C3 A9, extra is 1 and value starts at 3; the next byte
    // adds six bits, (3 << 6) | 0x29 = 0xe9.
    if ((lead & 0xe0) == 0xc0) { extra = 1; value = lead & 0x1fu; smallest = 0x80; }
    else if ((lead & 0xf0) == 0xe0) { extra = 2; value = lead & 0x0fu; smallest = 0x800; }
    else if ((lead & 0xf8) == 0xf0) { extra = 3; value = lead & 0x07u; smallest = 0x10000; }
    else
        return false;

    if (at + (size_t) extra >= text.size())
        return false;

    for (int i = 1; i <= extra; ++i)
    {
        const auto next = (uint8_t) text[at + (size_t) i];

        if ((next & 0xc0) != 0x80)
            return false;

        value = (value << 6) | (next & 0x3fu);
    }

    // The smallest value catches overlong forms: C0 AF decodes to 0x2f, which is below 0x80 and so
    // refused.
    if (value < smallest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return false;

    codePoint = (juce::juce_wchar) value;
    at += (size_t) extra + 1;
    return true;
}

// Covers control characters, direction marks and overrides, zero-width space, line and paragraph
// separators, the byte order mark and tag characters. Tab, line feed and carriage return pass,
// since sanitiseText treats them itself.
bool isDroppedCodePoint (juce::juce_wchar c) noexcept
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7f && c <= 0x9f) || c == 0x61c
        || c == 0x200b || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069)
        || c == 0x2028 || c == 0x2029 || c == 0xfeff || (c >= 0xe0000 && c <= 0xe007f);
}

int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The pointer leads into the given vector, so it holds only until that vector changes or goes
// away.
const UpdateChecker::JsonReader::Member* findMember (const std::vector<UpdateChecker::JsonReader::Member>& members,
                                                     std::string_view key)
{
    for (const auto& m : members)
        if (m.key == key)
            return &m;

    return nullptr;
}

/** The service's own form of a version: digits first, three parts, no leading zeros, not 0.0.0. */
bool isServiceVersion (const std::string& text)
{
    int parts = 0;
    size_t at = 0;

    while (parts < 3)
    {
        const auto start = at;

        while (at < text.size() && isDigit ((juce::juce_wchar) text[at]))
            ++at;

        const auto length = at - start;

        // Stricter than isValidVersionText: "1.04.0" fails here on the part "04", while a lone "0"
        // is fine.
        if (length < 1 || length > (size_t) longestVersionPart || (length > 1 && text[start] == '0'))
            return false;

        // A dot is required after the first and second part only; whatever follows the third makes
        // the final length test fail.
        if (++parts < 3)
        {
            if (at >= text.size() || text[at] != '.')
                return false;
            ++at;
        }
    }

    return at == text.size() && ! UpdateChecker::parseVersion (juce::String (text)).isZero();
}
} // namespace

bool UpdateChecker::Version::operator> (const Version& other) const noexcept
{
    // Parts compare as numbers from the most significant down, so 1.10.0 is above 1.9.9. Equal
    // versions give false.
    if (major != other.major) return major > other.major;
    if (minor != other.minor) return minor > other.minor;
    return patch > other.patch;
}

UpdateChecker::Version UpdateChecker::parseVersion (const juce::String& text)
{
    auto p = text.getCharPointer();

    if (*p == 'v' || *p == 'V')
        ++p;

    int parts[3] {}, part = 0, digits = 0;

    for (; ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (isDigit (c))
        {
            if (++digits > longestVersionPart)
                return {};

            parts[part] = parts[part] * 10 + (int) (c - '0');
        }
        else if (c == '.')
        {
            // A third dot ends the reading; going on would index past parts[2].
            if (part == 2)
                break;

            ++part;
            digits = 0;
        }
        else
            break;
    }

    return { parts[0], parts[1], parts[2] };
}

// Accepts an optional v and exactly three parts of one to six digits with nothing after them.
// Leading zeros and 0.0.0 pass, so callers that mind test isZero themselves.
bool UpdateChecker::isValidVersionText (const juce::String& text)
{
    auto p = text.getCharPointer();

    if (*p == 'v' || *p == 'V')
        ++p;

    for (int part = 0; part < 3; ++part)
    {
        int digits = 0;

        // No length test is needed: at the end of the text *p is the terminating null, which is
        // not a digit.
        while (isDigit (*p))
        {
            ++digits;
            ++p;
        }

        if (digits < 1 || digits > longestVersionPart)
            return false;

        if (part < 2)
        {
            if (*p != '.')
                return false;
            ++p;
        }
    }

    return p.isEmpty();
}

bool UpdateChecker::isNewer (const juce::String& running, const juce::String& candidate)
{
    // A malformed or all-zero candidate is never newer, whatever is running.
    if (! isValidVersionText (candidate))
        return false;

    const auto theirs = parseVersion (candidate);

    if (theirs.isZero())
        return false;

    // A running version that is not a plain release, such as "1.2-dev", counts as older than every
    // valid candidate.
    if (! isValidVersionText (running))
        return true;

    return theirs > parseVersion (running);
}

// Brings a loose version into the plain three-part form: "v1.4-beta" becomes "1.4.0".
juce::String UpdateChecker::versionQueryText (const juce::String& text)
{
    const auto v = parseVersion (text);
    return juce::String (v.major) + "." + juce::String (v.minor) + "." + juce::String (v.patch);
}

void UpdateChecker::appendUtf8 (juce::juce_wchar codePoint, std::string& text)
{
    text += juce::String::charToString (codePoint).toStdString();
}

//==============================================================================
void UpdateChecker::JsonReader::skipSpace() noexcept
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
}

// Leaves the decoded text in out and the cursor behind the closing quote. On false, out may hold
// part of the string.
bool UpdateChecker::JsonReader::readString (std::string& out)
{
    if (at >= text.size() || text[at] != '"')
        return false;

    ++at;
    out.clear();

    while (at < text.size())
    {
        const auto c = (uint8_t) text[at];

        if (c == '"')
        {
            ++at;
            return true;
        }

        // JSON allows control characters in a string only as escapes, so a raw line break ends the
        // reading.
        if (c < 0x20)
            return false;

        if (c == '\\')
        {
            if (! readEscape (out))
                return false;

            continue;
        }

        const auto start = at;
        juce::juce_wchar ignored;

        if (! decodeUtf8 (text, at, ignored))
            return false;

        // The bytes are copied as they came, after decodeUtf8 has accepted them, so out stays
        // well-formed UTF-8.
        out.append (text.substr (start, at - start));
    }

    return false;
}

bool UpdateChecker::JsonReader::readEscape (std::string& out)
{
    // Enters with the cursor on the backslash; the increment here and the one in the switch leave
    // it behind the escape letter.
    if (++at >= text.size())
        return false;

    switch (text[at++])
    {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': return readUnicodeEscape (out);
        default: return false;
    }
}

bool UpdateChecker::JsonReader::readUnicodeEscape (std::string& out)
{
    uint32_t unit = 0;

    if (! readHex4 (unit) || unit == 0 || (unit >= 0xdc00 && unit <= 0xdfff))
        return false;

    if (unit >= 0xd800 && unit <= 0xdbff)
    {
        uint32_t low = 0;

        if (at + 2 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
            return false;

        at += 2;

        if (! readHex4 (low) || low < 0xdc00 || low > 0xdfff)
            return false;

        unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
    }

    appendUtf8 ((juce::juce_wchar) unit, out);
    return true;
}

bool UpdateChecker::JsonReader::readHex4 (uint32_t& value)
{
    if (at + 4 > text.size())
        return false;

    value = 0;

    for (int i = 0; i < 4; ++i)
    {
        const auto h = hexValue (text[at++]);

        if (h < 0)
            return false;

        value = value * 16 + (uint32_t) h;
    }

    return true;
}

bool UpdateChecker::JsonReader::digitAt (size_t i) const noexcept
{
    return i < text.size() && isDigit ((juce::juce_wchar) text[i]);
}

size_t UpdateChecker::JsonReader::skipDigits() noexcept
{
    const auto from = at;

    while (digitAt (at))
        ++at;

    return at - from;
}

// Follows the JSON grammar: "-", "01" and "1." all fail. A number with a fraction or exponent is
// only marked real and its value is not kept, so a later test for an integer refuses 1.0 as well
// as 1.5.
bool UpdateChecker::JsonReader::readNumber (Member& out)
{
    const auto start = at;

    if (at < text.size() && text[at] == '-')
        ++at;

    if (! digitAt (at))
        return false;

    if (text[at] == '0')
    {
        ++at;

        if (digitAt (at))
            return false;
    }
    else
        skipDigits();

    // Marks the end of the integer digits before the cursor moves on over a fraction or exponent.
    const auto integerEnd = at;
    bool real = false;

    if (! skipFractionAndExponent (real))
        return false;

    if (real)
    {
        out.kind = Kind::real;
        return true;
    }

    int64_t value = 0;

    if (! integerValue (start, integerEnd, value))
        return false;

    out.kind = Kind::integer;
    out.integer = value;
    return true;
}

// Sets real when either part is present and leaves it alone otherwise, so the caller must start it
// at false.
bool UpdateChecker::JsonReader::skipFractionAndExponent (bool& real) noexcept
{
    if (at < text.size() && text[at] == '.')
    {
        ++at;

        if (skipDigits() == 0)
            return false;

        real = true;
    }

    if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
    {
        ++at;

        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;

        if (skipDigits() == 0)
            return false;

        real = true;
    }

    return true;
}

bool UpdateChecker::JsonReader::integerValue (size_t start, size_t end, int64_t& value) const noexcept
{
    // Summed digit by digit with a check before each step, so nothing overflows.
    const bool negative = text[start] == '-';
    int64_t magnitude = 0;

    for (auto i = start + (negative ? 1 : 0); i < end; ++i)
    {
        const auto digit = (int64_t) (text[i] - '0');

        // Asks whether magnitude * 10 + digit would pass the limit without computing it. Were the
        // limit 127, 12 followed by 7 would pass as (127 - 7) / 10 = 12, and 12 followed by 8
        // would fail as (127 - 8) / 10 = 11.
        if (magnitude > (largestInteger - digit) / 10)
            return false;

        magnitude = magnitude * 10 + digit;
    }

    value = negative ? -magnitude : magnitude;
    return true;
}

bool UpdateChecker::JsonReader::word (std::string_view w) noexcept
{
    // substr shortens itself near the end of the text, so a cut-off word simply compares unequal.
    // The cursor moves only on a match, which lets callers try one word after another.
    if (text.substr (at, w.size()) != w)
        return false;

    at += w.size();
    return true;
}

// Handles scalars only. An opening brace or bracket matches no branch and fails, so nested data
// refuses the body and the reader never recurses.
bool UpdateChecker::JsonReader::readValue (Member& member)
{
    if (at >= text.size())
        return false;

    const auto c = text[at];

    if (c == '"')
    {
        member.kind = Kind::string;
        return readString (member.text);
    }

    if (c == '-' || isDigit ((juce::juce_wchar) c))
        return readNumber (member);

    if (word ("true"))
    {
        member.kind = Kind::boolean;
        member.boolean = true;
        return true;
    }

    if (word ("false"))
    {
        member.kind = Kind::boolean;
        return true;
    }

    if (word ("null"))
    {
        member.kind = Kind::null;
        return true;
    }

    return false;
}

// Returns no value on any error, while "{}" gives an empty list. Members keep the order of the
// text.
std::optional<std::vector<UpdateChecker::JsonReader::Member>> UpdateChecker::JsonReader::readObject (std::string_view body)
{
    JsonReader reader { body };
    std::vector<Member> members;

    reader.skipSpace();

    if (! reader.word ("{"))
        return std::nullopt;

    reader.skipSpace();

    if (! reader.word ("}"))
    {
        for (;;)
        {
            Member member;
            reader.skipSpace();

            if (! reader.readString (member.key))
                return std::nullopt;

            reader.skipSpace();

            if (! reader.word (":"))
                return std::nullopt;

            reader.skipSpace();

            // A repeated key fails the whole body, so there is no question of which value counts.
            // The size test comes before the push, so the list never exceeds maxMembers.
            if (! reader.readValue (member) || findMember (members, member.key) != nullptr || members.size() >= maxMembers)
                return std::nullopt;

            members.push_back (std::move (member));
            reader.skipSpace();

            if (reader.word ("}"))
                break;

            // After a comma the loop demands another key, which is why a trailing comma as in
            // {"a":1,} fails.
            if (! reader.word (","))
                return std::nullopt;
        }
    }

    reader.skipSpace();

    // Only white space may follow the closing brace.
    if (reader.at != body.size())
        return std::nullopt;

    return members;
}

//==============================================================================
UpdateChecker::ServiceReply UpdateChecker::parseServiceReply (std::string_view body)
{
    if (body.find ('\0') != std::string_view::npos)
        return {};

    const auto members = JsonReader::readObject (body);

    if (! members)
        return {};

    using Kind = JsonReader::Kind;
    const auto* schema = findMember (*members, "schema");
    const auto* latest = findMember (*members, "latest");
    const auto* outdated = findMember (*members, "outdated");
    const auto* notes = findMember (*members, "notes");
    const auto* url = findMember (*members, "url");

    // From here each failed test returns a default reply; ok is set once all have passed. Members
    // with other names are ignored.
    if (schema == nullptr || schema->kind != Kind::integer || schema->integer != 1)
        return {};

    if (latest == nullptr || latest->kind != Kind::string || ! isServiceVersion (latest->text))
        return {};

    if (outdated == nullptr || outdated->kind != Kind::boolean)
        return {};

    // Notes may be absent or null, but another kind refuses the reply. A url of the wrong kind is
    // merely left out below.
    if (notes != nullptr && notes->kind != Kind::string && notes->kind != Kind::null)
        return {};

    ServiceReply reply;
    reply.ok = true;
    reply.latest = juce::String::fromUTF8 (latest->text.data(), (int) latest->text.size());
    reply.outdated = outdated->boolean;

    if (url != nullptr && url->kind == Kind::string)
        reply.url = juce::String::fromUTF8 (url->text.data(), (int) url->text.size());

    if (notes != nullptr && notes->kind == Kind::string)
        reply.notes = juce::String::fromUTF8 (notes->text.data(), (int) notes->text.size());

    return reply;
}

juce::String UpdateChecker::sanitiseText (std::string_view text)
{
    constexpr int mostCodePoints = 1000;
    std::string kept;
    int written = 0;

    for (size_t at = 0; at < text.size() && written < mostCodePoints;)
    {
        juce::juce_wchar c;

        if (! decodeUtf8 (text, at, c))
            break;

        // Dropped characters do not count towards the limit, and a malformed sequence ends the
        // loop but keeps what came before it.
        if (isDroppedCodePoint (c))
            continue;

        appendUtf8 (c == '\t' || c == '\r' ? ' ' : c, kept);
        ++written;
    }

    // Trimming comes last, as tabs and carriage returns have become spaces by now and dropped
    // characters no longer hide blank edges.
    const auto first = kept.find_first_not_of (" \n");

    if (first == std::string::npos)
        return {};

    const auto last = kept.find_last_not_of (" \n");
    return juce::String::fromUTF8 (kept.data() + first, (int) (last + 1 - first));
}

bool UpdateChecker::isWellFormedUtf8 (std::string_view text)
{
    for (size_t at = 0; at < text.size();)
    {
        juce::juce_wchar ignored;

        if (! decodeUtf8 (text, at, ignored))
            return false;
    }

    return true;
}

juce::String UpdateChecker::versionFromTag (const juce::String& tag)
{
    const auto trimmed = tag.trim();

    // Only a v in front of a full version is cut: "v1.2.3" gives "1.2.3", while "v2-final" stays
    // whole.
    if ((trimmed.startsWithChar ('v') || trimmed.startsWithChar ('V')) && isValidVersionText (trimmed))
        return trimmed.substring (1);

    return trimmed;
}

// Returns the index of the highest version, or -1 if no candidate qualifies. With the prefix
// "amp-", "amp-1.10.0" wins over "amp-1.9.0", and "amp-1.9.0-rc1" is skipped.
int UpdateChecker::pickRelease (const std::vector<ReleaseCandidate>& candidates, const juce::String& prefix)
{
    int best = -1;
    Version bestVersion;

    for (int i = 0; i < (int) candidates.size(); ++i)
    {
        const auto& candidate = candidates[(size_t) i];

        if (! candidate.eligible || candidate.tag.length() <= prefix.length() || ! candidate.tag.startsWith (prefix))
            continue;

        const auto rest = candidate.tag.substring (prefix.length());

        if (! isValidVersionText (rest))
            continue;

        const auto version = parseVersion (rest);

        if (version.isZero())
            continue;

        // The strict comparison keeps the earlier of two equal versions.
        if (best < 0 || version > bestVersion)
        {
            best = i;
            bestVersion = version;
        }
    }

    return best;
}
} // namespace quorvane::appkit
