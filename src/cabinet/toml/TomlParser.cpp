/*
 * Turns TOML text into a TomlDocument tree or one error with a code, line and column. parse
 * refuses oversized text and a leading byte order mark, then preScan finds the first forbidden
 * byte and Parser reads just the text before it; of the two results, the failure at the lower
 * offset is reported. Parser is a recursive-descent reader whose methods share the offset pos and
 * leave it just after what they consumed. A header line selects current, the table that later key
 * lines fill. Failures travel as thrown byte offsets and become line and column in errorAt. A
 * finished tree must also pass TomlWriter.
 */
#include "cabinet/toml/Toml.h"

namespace tamsvik
{

namespace
{
    using Code = TomlParseError::Code;

    // Holds only a byte offset, so that throwing one costs no scan of the text; errorAt works out
    // line and column once an error is certain.
    struct Failure
    {
        int32_t code;
        size_t offset;
    };

    /** The first byte that the parser may not read, with the reason. */
    struct PreScan
    {
        // Equals the failure's offset when there is one, and the size of the text otherwise, so
        // the bytes before it have all passed the checks.
        size_t end = 0;
        std::optional<Failure> failure;
    };

    // Parser relies on what is checked here: every '\r' it meets is followed by '\n', the only
    // control bytes are tabs and line ends, and multi-byte characters are whole. Loosening a check
    // breaks code further down, such as peek, which uses '\0' to mean the end.
    PreScan preScan (std::string_view text)
    {
        PreScan scan;
        size_t i = 0;
        while (i < text.size())
        {
            const auto c = (unsigned char) text[i];

            if (c == '\r')
            {
                if (i + 1 >= text.size() || text[i + 1] != '\n')
                {
                    scan.failure = Failure { Code::loneCarriageReturn, i };
                    break;
                }
                // Stepping over both bytes at once keeps the cut at scan.end from falling between
                // '\r' and '\n'.
                i += 2;
                continue;
            }

            if ((c < 32 && c != '\t' && c != '\n') || c == 127)
            {
                scan.failure = Failure { Code::controlCharacter, i };
                break;
            }

            if (c < 0x80)
            {
                ++i;
                continue;
            }

            // The lead byte gives the length, so 0xE2 means 3 bytes. Bytes below 0xC2 are
            // continuation bytes or start overlong forms, and leads above 0xF4 would go past
            // U+10FFFF. substr clips a sequence that the end of the text cuts off, and the size
            // test keeps i, and with it scan.end, inside the text.
            const size_t length = c < 0xE0 ? 2 : (c < 0xF0 ? 3 : 4);
            if (c < 0xC2 || c > 0xF4 || ! toml::isValidUtf8 (text.substr (i, length)) || i + length > text.size())
            {
                scan.failure = Failure { Code::invalidUtf8, i };
                break;
            }
            i += length;
        }

        scan.end = i;
        return scan;
    }

    bool isBlank (char c) noexcept { return c == ' ' || c == '\t'; }
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
    bool isBareChar (char c) noexcept
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit (c) || c == '_' || c == '-';
    }

    int hexValue (char c) noexcept
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Expects a code point up to 0x10FFFF that is no surrogate, which escape checks beforehand.
    // For example 0xE9 takes the two-byte branch: 0xC0 | 3 gives 0xC3, and 0x80 | 0x29 gives 0xA9.
    void appendUtf8 (std::string& out, uint32_t cp)
    {
        if (cp < 0x80)
            out += (char) cp;
        else if (cp < 0x800)
        {
            out += (char) (0xC0 | (cp >> 6));
            out += (char) (0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += (char) (0xE0 | (cp >> 12));
            out += (char) (0x80 | ((cp >> 6) & 0x3F));
            out += (char) (0x80 | (cp & 0x3F));
        }
        else
        {
            out += (char) (0xF0 | (cp >> 18));
            out += (char) (0x80 | ((cp >> 12) & 0x3F));
            out += (char) (0x80 | ((cp >> 6) & 0x3F));
            out += (char) (0x80 | (cp & 0x3F));
        }
    }

    /** Line and column of byte offsets, computed by scanning on from the last
        point asked for (and from the start for an earlier one). */
    class PositionTracker
    {
    public:
        explicit PositionTracker (std::string_view t) : text (t) {}

        // Both numbers start at 1, and columns count code points, since continuation bytes
        // (10xxxxxx) add nothing. In "é = 1" the '=' has byte offset 3 and column 3, where
        // counting bytes would give 4. An offset past the end yields the position of the end.
        std::pair<uint32_t, uint64_t> at (size_t offset)
        {
            if (offset < done)
            {
                done = 0;
                line = 1;
                column = 1;
            }
            for (; done < offset && done < text.size(); ++done)
            {
                const auto c = (unsigned char) text[done];
                if (c == '\n')
                {
                    ++line;
                    column = 1;
                }
                else if ((c & 0xC0) != 0x80)
                {
                    ++column;
                }
            }
            return { line, column };
        }

    private:
        std::string_view text;
        size_t done = 0;
        uint32_t line = 1;
        uint64_t column = 1;
    };

    // One part of a dotted key. The offset is where the part starts, at the opening quote if it is
    // quoted, so that a conflict can be reported at the very part that caused it.
    struct Segment
    {
        std::string key;
        size_t offset;
    };

    class Parser
    {
    public:
        Parser (std::string_view t) : text (t), positions (t) {}

        // Fills the document in place, so after a failure it may hold part of the tree and has to
        // be dropped. Only Failure is caught; something like std::bad_alloc passes through to the
        // caller.
        std::optional<Failure> run (TomlDocument& document)
        {
            // Keys that stand before the first header belong to the root table, at depth 0.
            current = &document.root;
            currentDepth = 0;
            try
            {
                // Every call to statement either consumes at least one byte or throws, which is
                // what ends this loop.
                while (pos < text.size())
                    statement (document.root);
            }
            catch (const Failure& f)
            {
                return f;
            }
            return std::nullopt;
        }

    private:
        [[noreturn]] void fail (int32_t code, size_t offset) const { throw Failure { code, offset }; }

        bool atEnd() const noexcept { return pos >= text.size(); }
        // Returns '\0' past the end, which cannot be mistaken for input because preScan stops at a
        // NUL byte. Callers can therefore look ahead without checking the size first.
        char peek (size_t ahead = 0) const noexcept { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }
        bool atLineEnd() const noexcept { return atEnd() || peek() == '\n' || (peek() == '\r' && peek (1) == '\n'); }

        void skipBlanks() noexcept
        {
            while (! atEnd() && isBlank (text[pos]))
                ++pos;
        }

        void skipComment() noexcept
        {
            if (peek() == '#')
                while (! atEnd() && text[pos] != '\n' && text[pos] != '\r')
                    ++pos;
        }

        // Takes at most one line end, as "\n" or "\r\n", and does nothing at the end of the text,
        // so a last line without a line break is accepted.
        void consumeLineEnd() noexcept
        {
            if (peek() == '\r')
                ++pos;
            if (peek() == '\n')
                ++pos;
        }

        /** Only blanks and a comment may stand before the line's end. */
        void expectLineEnd()
        {
            skipBlanks();
            skipComment();
            if (! atLineEnd())
                fail (Code::lineEndExpected, pos);
            consumeLineEnd();
        }

        void setPosition (TomlValue& v, size_t offset)
        {
            const auto [l, c] = positions.at (offset);
            v.line = l;
            v.column = (uint32_t) c;
        }

        // Counts across the whole document: every key inserted, every table made for a path, and
        // every [[...]] element. Exactly maxItems are allowed. Elements of a bracketed array value
        // are not counted here; array limits those for each array.
        void countItem (size_t offset)
        {
            if (++items > TomlParser::maxItems)
                fail (Code::tooManyItems, offset);
        }

        void statement (TomlTable& root)
        {
            skipBlanks();
            if (atLineEnd())
            {
                consumeLineEnd();
                return;
            }
            if (peek() == '#')
            {
                skipComment();
                if (! atEnd())
                    consumeLineEnd();
                return;
            }
            if (peek() == '[')
                header (root);
            else
                keyValue (*current, currentDepth, true);
        }

        //==============================================================================
        std::vector<Segment> keyPath (size_t baseDepth)
        {
            // Blanks may stand around each dot. On return they are skipped and pos is at the first
            // character that is not part of the path, so header can test for ']' at once. There is
            // at least one segment, which callers need for segments.back().
            std::vector<Segment> segments;
            for (;;)
            {
                skipBlanks();
                const auto start = pos;
                std::string key;

                if (peek() == '"')
                {
                    key = basicString (TomlParser::maxKeyBytes, Code::keyTooLong);
                }
                else
                {
                    while (! atEnd() && isBareChar (text[pos]))
                    {
                        // Tested before the byte is taken, so a key of exactly maxKeyBytes passes
                        // and the error points at the first byte too many. A quoted key that is
                        // too long is reported at its opening quote instead.
                        if (pos - start == TomlParser::maxKeyBytes)
                            fail (Code::keyTooLong, pos);
                        ++pos;
                    }
                    if (pos == start)
                        fail (Code::keyExpected, start);
                    key.assign (text.substr (start, pos - start));
                }

                // Under [a.b] the base depth is 2, so the key c.d reaches depths 3 and 4. Each
                // nested inline table needs a key and so adds at least 1, which means that this
                // test also bounds the recursion through parseValue and inlineTable.
                if (baseDepth + segments.size() + 1 > TomlParser::maxDepth)
                    fail (Code::nestingTooDeep, start);

                segments.push_back ({ std::move (key), start });
                skipBlanks();
                if (peek() != '.')
                    return segments;
                ++pos;
            }
        }

        // Treats a missing key and a value of another kind alike, so callers can look up and test
        // in one condition.
        static TomlTable* tableOf (TomlValue* v)
        {
            return v != nullptr && v->kind() == TomlValue::Kind::table ? &v->asTable() : nullptr;
        }

        // The key must not be in parent yet. The new table is moved into parent, so the reference
        // returned comes from a fresh lookup and not from the local variable.
        TomlTable& makeTable (TomlTable& parent, const Segment& s, TomlTable::State state)
        {
            countItem (s.offset);
            TomlTable t;
            t.state = state;
            const auto [l, c] = positions.at (s.offset);
            t.headerLine = l;
            t.headerColumn = (uint32_t) c;
            auto value = TomlValue::table (std::move (t));
            value.line = l;
            value.column = (uint32_t) c;
            parent.insert (s.key, std::move (value), l, (uint32_t) c);
            return parent.find (s.key)->asTable();
        }

        // Resolves the path from the root for every header and replaces current at the end. Key
        // lines insert only into current or below it, so current is not kept across an insertion
        // into one of its ancestors.
        void header (TomlTable& root)
        {
            const auto start = pos;
            ++pos;
            const bool doubled = peek() == '[';
            if (doubled)
                ++pos;

            const auto segments = keyPath (0);
            if (peek() != ']' || (doubled && peek (1) != ']'))
                fail (Code::headerBracketExpected, pos);
            pos += doubled ? 2 : 1;
            // Checked before the path is resolved, so stray text after the bracket is reported
            // ahead of a conflict and the tree is still unchanged at that point.
            expectLineEnd();

            TomlTable* table = &root;
            // Walks all parts but the last, creating missing tables as implicit. A table array is
            // entered through its latest element: after [[a]], the header [a.b] puts b into the
            // newest a. Closed tables, which were written inline, cannot be extended.
            for (size_t i = 0; i + 1 < segments.size(); ++i)
            {
                auto* v = table->find (segments[i].key);
                if (v == nullptr)
                    table = &makeTable (*table, segments[i], TomlTable::implicit);
                else if (auto* t = tableOf (v); t != nullptr && t->state != TomlTable::closed)
                    table = t;
                else if (v->kind() == TomlValue::Kind::tableArray && ! v->asTables().empty()
                         && v->asTables().back()->state != TomlTable::closed)
                    table = v->asTables().back().get();
                else
                    fail (Code::keyConflict, segments[i].offset);
            }

            const auto& last = segments.back();
            const auto [l, c] = positions.at (start);
            auto* v = table->find (last.key);

            if (! doubled)
            {
                if (v == nullptr)
                    table = &makeTable (*table, last, TomlTable::defined);
                else if (auto* t = tableOf (v); t != nullptr && t->state == TomlTable::implicit)
                {
                    // An implicit table exists only because a longer path passed through it, so it
                    // may still be defined once: [a.b] followed by [a] is accepted, and a second
                    // [a] then gives tableDefinedTwice. A table made by dotted keys gives that
                    // error too.
                    t->state = TomlTable::defined;
                    t->headerLine = l;
                    t->headerColumn = (uint32_t) c;
                    table = t;
                }
                else if (t != nullptr && t->state != TomlTable::closed)
                    fail (Code::tableDefinedTwice, start);
                else
                    fail (Code::keyConflict, last.offset);

                // makeTable recorded the place of the key, and this replaces it with that of the
                // opening bracket. For "[a.b]" at the start of a line, the table b gets header
                // column 1 while its value keeps column 4.
                table->headerLine = l;
                table->headerColumn = (uint32_t) c;
            }
            else
            {
                // The first [[a]] inserts an empty table array and then adds its element below, so
                // it costs two items; each later [[a]] costs one.
                if (v == nullptr)
                {
                    countItem (last.offset);
                    auto value = TomlValue::tableArray ({});
                    setPosition (value, last.offset);
                    table->insert (last.key, std::move (value), l, (uint32_t) c);
                    v = table->find (last.key);
                }

                // A closed last element means that the array was written as a value, such as a =
                // [{x = 1}], and headers may not append to it. An empty a = [] is refused as well,
                // because its kind is a plain array.
                if (v->kind() != TomlValue::Kind::tableArray
                    || (! v->asTables().empty() && v->asTables().back()->state == TomlTable::closed))
                    fail (Code::keyConflict, last.offset);
                if (v->asTables().size() >= TomlParser::maxItems)
                    fail (Code::tooManyElements, start);
                countItem (start);

                auto t = std::make_unique<TomlTable>();
                t->state = TomlTable::defined;
                t->headerLine = l;
                t->headerColumn = (uint32_t) c;
                v->asTables().push_back (std::move (t));
                table = v->asTables().back().get();
            }

            current = table;
            currentDepth = segments.size();
        }

        /** Reads one key = value pair into table, whose own depth is depth. */
        void keyValue (TomlTable& table, size_t depth, bool wholeLine)
        {
            const auto segments = keyPath (depth);
            skipBlanks();
            if (peek() != '=')
                fail (Code::equalsExpected, pos);
            ++pos;
            skipBlanks();

            // Gives the more useful error when the line stops after '=' inside braces; without
            // this, parseValue would report valueExpected.
            if (! wholeLine && (atLineEnd() || peek() == '#'))
                fail (Code::inlineTableNotClosed, pos);

            // The value is parsed before the table is searched or changed. An error inside the
            // value is therefore reported ahead of a duplicate key, and no pointer into the tree
            // is held during nested parsing.
            const auto valueOffset = pos;
            auto value = parseValue (depth + segments.size(), wholeLine);
            setPosition (value, valueOffset);

            TomlTable* target = &table;
            // After a.b = 1 the table a is dotted, so a.c = 2 may extend it. An implicit table
            // turns dotted once a key passes through it, and a later header for it then fails with
            // tableDefinedTwice. The <= depends on the order of the State enumerators.
            for (size_t i = 0; i + 1 < segments.size(); ++i)
            {
                auto* v = target->find (segments[i].key);
                if (v == nullptr)
                    target = &makeTable (*target, segments[i], TomlTable::dotted);
                else if (auto* t = tableOf (v); t != nullptr && t->state <= TomlTable::dotted)
                {
                    t->state = TomlTable::dotted;
                    target = t;
                }
                else if (t != nullptr && t->state == TomlTable::defined)
                    fail (Code::tableDefinedTwice, segments[i].offset);
                else
                    fail (Code::keyConflict, segments[i].offset);
            }

            const auto& last = segments.back();
            if (auto* existing = target->find (last.key))
            {
                // Tells two mistakes apart: a = 1 given twice is a duplicateKey, while a.b = 1
                // followed by a = 2 is a keyConflict, because a is then an open table. A table
                // written inline is closed and counts as a plain value here.
                const bool openTable = tableOf (existing) != nullptr && existing->asTable().state != TomlTable::closed;
                const bool openArray = existing->kind() == TomlValue::Kind::tableArray && ! existing->asTables().empty()
                                       && existing->asTables().back()->state != TomlTable::closed;
                fail (openTable || openArray ? Code::keyConflict : Code::duplicateKey, last.offset);
            }

            countItem (last.offset);
            const auto [l, c] = positions.at (last.offset);
            target->insert (last.key, std::move (value), l, (uint32_t) c);

            if (wholeLine)
                expectLineEnd();
        }

        //==============================================================================
        TomlValue parseValue (size_t depth, bool wholeLine)
        {
            // Callers have skipped the blanks, and the characters refused here are the ones that
            // end a bare token, so bareToken starts with at least one character to read.
            const auto c = peek();
            if (atLineEnd() || c == '#' || c == ',' || c == ']' || c == '}')
                fail (Code::valueExpected, pos);

            if (c == '"')
            {
                if (peek (1) == '"' && peek (2) == '"')
                    return TomlValue::string (multiLineString());
                return TomlValue::string (basicString (TomlParser::maxStringBytes, Code::stringTooLong));
            }
            if (c == '{')
                return inlineTable (depth);
            if (c == '[')
                return array (depth);
            return bareToken();
        }

        void checkLength (const std::string& out, size_t limit, int32_t code, size_t offset) const
        {
            if (out.size() > limit)
                fail (code, offset);
        }

        /** An escape after the backslash at pos; appends its bytes. */
        void escape (std::string& out)
        {
            const auto start = pos;
            ++pos;
            const auto c = peek();
            ++pos;
            switch (c)
            {
                case '"':  out += '"'; return;
                case '\\': out += '\\'; return;
                case 'b':  out += '\b'; return;
                case 'f':  out += '\f'; return;
                case 'n':  out += '\n'; return;
                case 'r':  out += '\r'; return;
                case 't':  out += '\t'; return;
                case 'u':
                case 'U':
                {
                    const int digits = c == 'u' ? 4 : 8;
                    uint32_t cp = 0;
                    for (int i = 0; i < digits; ++i)
                    {
                        const auto h = hexValue (peek());
                        if (h < 0)
                            fail (Code::invalidUnicodeEscape, start);
                        cp = (cp << 4) | (uint32_t) h;
                        ++pos;
                    }
                    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
                        fail (Code::invalidUnicodeEscape, start);
                    appendUtf8 (out, cp);
                    return;
                }
                default:
                    fail (Code::invalidEscape, start);
            }
        }

        std::string basicString (size_t limit, int32_t tooLongCode)
        {
            const auto start = pos;
            ++pos;
            std::string out;
            for (;;)
            {
                if (atEnd() || peek() == '\n' || peek() == '\r')
                    fail (Code::unterminatedString, pos);

                const auto c = peek();
                if (c == '"')
                {
                    ++pos;
                    break;
                }
                if (c == '\\')
                    escape (out);
                else
                {
                    out += c;
                    ++pos;
                }
                checkLength (out, limit, tooLongCode, start);
            }
            return out;
        }

        std::string multiLineString()
        {
            const auto start = pos;
            pos += 3;
            // A line break directly after the opening quotes is not part of the string.
            if (peek() == '\n')
                ++pos;
            else if (peek() == '\r' && peek (1) == '\n')
                pos += 2;

            std::string out;
            for (;;)
            {
                if (atEnd())
                    fail (Code::unterminatedString, pos);

                const auto c = peek();
                if (c == '"' && peek (1) == '"' && peek (2) == '"')
                {
                    // Up to two quotes may stand directly before the closing three. With five in a
                    // row, run reaches 5, two quotes are appended and all five are consumed; a
                    // sixth is left for the caller to refuse.
                    size_t run = 3;
                    while (run < 5 && peek (run) == '"')
                        ++run;
                    out.append (run - 3, '"');
                    pos += run;
                    break;
                }

                if (c == '\\')
                {
                    size_t ahead = 1;
                    while (isBlank (peek (ahead)))
                        ++ahead;
                    const bool lineEnd = peek (ahead) == '\n' || (peek (ahead) == '\r' && peek (ahead + 1) == '\n');
                    if (lineEnd)
                    {
                        pos += ahead;
                        while (! atEnd() && (isBlank (peek()) || peek() == '\n' || peek() == '\r'))
                            ++pos;
                    }
                    else if (ahead > 1)
                        fail (Code::invalidEscape, pos);
                    else
                        escape (out);
                }
                else if (c == '\r' && peek (1) == '\n')
                {
                    // Line ends are stored as '\n', so a string has the same value whichever line
                    // ends the text uses.
                    out += '\n';
                    pos += 2;
                }
                else
                {
                    out += c;
                    ++pos;
                }
                checkLength (out, TomlParser::maxStringBytes, Code::stringTooLong, start);
            }
            return out;
        }

        // The braces and the separators must share a line, but an array or a multi-line string
        // inside may span several. A trailing comma is refused: in {a = 1,} the loop goes round
        // again and keyPath finds '}' where a key must start.
        TomlValue inlineTable (size_t depth)
        {
            const auto start = pos;
            ++pos;
            TomlTable table;
            table.isInline = true;
            table.state = TomlTable::closed;
            const auto [l, c] = positions.at (start);
            table.headerLine = l;
            table.headerColumn = (uint32_t) c;

            skipBlanks();
            if (peek() == '}')
            {
                ++pos;
                return TomlValue::table (std::move (table));
            }

            for (;;)
            {
                skipBlanks();
                if (atLineEnd() || peek() == '#')
                    fail (Code::inlineTableNotClosed, pos);

                keyValue (table, depth, false);
                skipBlanks();
                if (atLineEnd() || peek() == '#')
                    fail (Code::inlineTableNotClosed, pos);
                if (peek() == '}')
                {
                    ++pos;
                    break;
                }
                if (peek() != ',')
                    fail (Code::inlineSeparatorExpected, pos);
                ++pos;
            }

            // Has to wait for the closing brace. In {a.b = 1, a.c = 2} the table a must still be
            // open when the second key arrives; closing it earlier would turn that key into a
            // conflict.
            closeAll (table);
            return TomlValue::table (std::move (table));
        }

        /** Everything inside an inline table is closed and written inline. */
        static void closeAll (TomlTable& table)
        {
            table.isInline = true;
            table.state = TomlTable::closed;
            // Table arrays need no visit, since each of their elements was closed by its own
            // inlineTable call.
            for (auto& e : table.entries())
                if (e.value.kind() == TomlValue::Kind::table)
                    closeAll (e.value.asTable());
        }

        // Unlike the space inside an inline table, this may contain line ends and comments, in any
        // number and order.
        void skipArraySpace()
        {
            for (;;)
            {
                skipBlanks();
                if (peek() == '#')
                    skipComment();
                if (atEnd())
                    return;
                if (peek() == '\n' || (peek() == '\r' && peek (1) == '\n'))
                    consumeLineEnd();
                else
                    return;
            }
        }

        // Elements go to scalars or tables, of which at most one is non-empty at any time. The
        // test for ']' at the top of the loop accepts both [] and a trailing comma, while [1,,2]
        // fails in parseValue with valueExpected.
        TomlValue array (size_t depth)
        {
            ++pos;
            std::vector<TomlValue> scalars;
            std::vector<TomlTable> tables;

            for (;;)
            {
                skipArraySpace();
                if (atEnd())
                    fail (Code::unterminatedArray, pos);
                if (peek() == ']')
                {
                    ++pos;
                    break;
                }

                const auto elementOffset = pos;
                // Arrays directly inside arrays are refused, so an array adds no depth of its own
                // and recursion can only continue through the keys of an inline table.
                if (peek() == '[')
                    fail (Code::noAcceptedForm, pos);

                if (scalars.size() + tables.size() >= TomlParser::maxItems)
                    fail (Code::tooManyElements, elementOffset);

                auto element = parseValue (depth, false);
                setPosition (element, elementOffset);

                if (element.kind() == TomlValue::Kind::table)
                {
                    if (! scalars.empty())
                        fail (Code::mixedArray, elementOffset);
                    // Only the table is kept, so the position just set on element is lost;
                    // inlineTable has already stored the same place as the table's header
                    // position.
                    tables.push_back (std::move (element.asTable()));
                }
                else
                {
                    // All scalars must share the kind of the first, so [1, 2.5] is a mixedArray:
                    // one integer and one decimal.
                    if (! tables.empty() || (! scalars.empty() && scalars.front().kind() != element.kind()))
                        fail (Code::mixedArray, elementOffset);
                    scalars.push_back (std::move (element));
                }

                skipArraySpace();
                if (atEnd())
                    fail (Code::unterminatedArray, pos);
                if (peek() == ',')
                {
                    ++pos;
                    continue;
                }
                if (peek() == ']')
                {
                    ++pos;
                    break;
                }
                fail (Code::arraySeparatorExpected, pos);
            }

            if (! tables.empty())
                return TomlValue::tableArray (std::move (tables));
            return TomlValue::array (std::move (scalars));
        }

        TomlValue bareToken()
        {
            const auto start = pos;
            while (! atEnd())
            {
                const auto c = peek();
                if (isBlank (c) || c == '\r' || c == '\n' || c == '#' || c == ',' || c == ']' || c == '}')
                    break;
                ++pos;
            }
            const auto token = text.substr (start, pos - start);

            const auto first = token.empty() ? '\0' : token.front();
            // Chooses the error by the first character: "yes" has noAcceptedForm, whereas "truth"
            // goes on to number and is a malformedNumber, as is a date such as 1979-05-27, where
            // number stops at the first '-'.
            if (! (first == '+' || first == '-' || isDigit (first) || first == 'f' || first == 't'))
                fail (Code::noAcceptedForm, start);

            if (token == "true")
                return TomlValue::boolean (true);
            if (token == "false")
                return TomlValue::boolean (false);
            return number (token, start);
        }

        /** Digits with "_" allowed only between two digits; returns them without "_". */
        std::string digitRun (std::string_view token, size_t& i, size_t offset) const
        {
            std::string digits;
            while (i < token.size())
            {
                if (isDigit (token[i]))
                    digits += token[i++];
                else if (token[i] == '_')
                {
                    // Testing digits.empty() first also keeps i - 1 from going below zero. "1_000"
                    // gives "1000", while "_1", "1_" and "1__0" fail.
                    if (digits.empty() || i + 1 >= token.size() || ! isDigit (token[i + 1]) || ! isDigit (token[i - 1]))
                        fail (Code::malformedNumber, offset);
                    ++i;
                }
                else
                    break;
            }
            return digits;
        }

        TomlValue number (std::string_view token, size_t offset) const
        {
            size_t i = 0;
            const bool negative = token[0] == '-';
            if (token[0] == '+' || token[0] == '-')
                ++i;

            const auto whole = digitRun (token, i, offset);
            // Leading zeros are judged after the underscores are gone, so "0_1" is refused just
            // like "01", while "0" and "0.5" pass.
            if (whole.empty() || (whole.size() > 1 && whole[0] == '0'))
                fail (Code::malformedNumber, offset);

            std::string fraction;
            bool hasPoint = false;
            if (i < token.size() && token[i] == '.')
            {
                hasPoint = true;
                ++i;
                fraction = digitRun (token, i, offset);
                if (fraction.empty())
                    fail (Code::malformedNumber, offset);
                // Counts the digits as written, so trailing zeros use up places too.
                if (fraction.size() > 9)
                    fail (Code::tooManyPlaces, offset);
            }

            if (i != token.size())
                fail (Code::malformedNumber, offset);

            if (! hasPoint)
            {
                // Accumulate as a negative number so that the lowest integer fits.
                int64_t value = 0;
                for (auto d : whole)
                {
                    const int digit = d - '0';
                    // Division rounds towards zero, which makes this test exact. With value at
                    // -922337203685477580 a digit 8 gives a bound of -922337203685477580 and fits
                    // as INT64_MIN; a digit 9 gives -922337203685477579 and fails.
                    if (value < (INT64_MIN + digit) / 10)
                        fail (Code::integerOutOfRange, offset);
                    value = value * 10 - digit;
                }
                if (! negative)
                {
                    // INT64_MIN has no positive counterpart, so negating it would overflow.
                    if (value == INT64_MIN)
                        fail (Code::integerOutOfRange, offset);
                    value = -value;
                }
                return TomlValue::integer (value);
            }

            const auto digits = whole + fraction;
            uint64_t magnitude = 0;
            for (auto d : digits)
            {
                // Stops at the first digit that passes the limit. The multiplication cannot wrap
                // as long as maxMantissa times 10 plus 9 fits in uint64_t, which matters to anyone
                // raising that constant.
                magnitude = magnitude * 10 + (uint64_t) (d - '0');
                if (magnitude > (uint64_t) TomlDecimal::maxMantissa)
                    fail (Code::decimalOutOfRange, offset);
            }

            TomlDecimal d;
            // "-1.25" becomes mantissa -125 with 2 places, and "1.50" keeps its zero as 150 with 2
            // places. An integer zero has no sign, so "-0.0" needs the separate negativeZero flag.
            d.places = (uint8_t) fraction.size();
            d.mantissa = negative ? -(int64_t) magnitude : (int64_t) magnitude;
            d.negativeZero = negative && magnitude == 0;
            return TomlValue::decimal (d);
        }

        std::string_view text;
        PositionTracker positions;
        size_t pos = 0;
        size_t items = 0;
        TomlTable* current = nullptr;
        size_t currentDepth = 0;
    };

    TomlParseError errorAt (std::string_view text, const Failure& f)
    {
        PositionTracker positions (text);
        const auto [line, column] = positions.at (f.offset);
        return { f.code, (int32_t) line, (int64_t) column };
    }
}

std::variant<TomlDocument, TomlParseError> TomlParser::parse (std::string_view text)
{
    // A text of exactly maxTextBytes is accepted, and a longer one is reported at the first byte
    // over the limit.
    if (text.size() > maxTextBytes)
        return errorAt (text, { Code::textTooLong, maxTextBytes });

    // The mark is valid UTF-8, so preScan would let it through and the parser would report a
    // missing key instead.
    if (text.size() >= 3 && (unsigned char) text[0] == 0xEF && (unsigned char) text[1] == 0xBB && (unsigned char) text[2] == 0xBF)
        return errorAt (text, { Code::byteOrderMark, 0 });

    const auto scan = preScan (text);

    TomlDocument document;
    Parser parser (text.substr (0, scan.end));
    auto failure = parser.run (document);

    // On a tie the scan's failure wins. A control byte inside a string cuts the text there, so the
    // parser reports unterminatedString at that same offset, which is only a result of the cut.
    if (scan.failure && (! failure || scan.failure->offset <= failure->offset))
        failure = scan.failure;

    if (failure)
        return errorAt (text, *failure);

    // Only the success of writing matters here, so parse returns no document that the writer
    // refuses. The failure belongs to no single place and is reported at the end of the text.
    if (! TomlWriter::write (document))
        return errorAt (text, { Code::writerLimit, text.size() });

    return document;
}

} // namespace tamsvik
