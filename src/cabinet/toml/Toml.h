#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tamsvik
{

/** An exact decimal: mantissa / 10^places. Never turned into floating point
    inside a document, so a written "1.10" reads back as "1.10". */
struct TomlDecimal
{
    static constexpr int64_t maxMantissa = int64_t (1) << 53;

    int64_t mantissa = 0;
    uint8_t places = 0;
    bool negativeZero = false;   // keeps the sign of a written "-0.0"

    bool isValid() const noexcept;
    double toDouble() const noexcept;
    bool operator== (const TomlDecimal& other) const noexcept;
};

class TomlTable;

/** One value of a document. Tables hold their values by move: a value is
    never copied into a table. */
class TomlValue
{
public:
    enum class Kind : uint8_t
    {
        string = 0,
        integer = 1,
        decimal = 2,
        boolean = 3,
        array = 4,
        table = 5,
        tableArray = 6,
        empty = 255
    };

    TomlValue();
    ~TomlValue();
    TomlValue (TomlValue&&) noexcept;
    TomlValue& operator= (TomlValue&&) noexcept;

    static TomlValue string (std::string text);
    static TomlValue integer (int64_t number);
    static TomlValue boolean (bool flag);
    /** x scaled by 10^places and rounded half away from zero; an invalid
        decimal (places 0) when places is outside 1..9 or the scaled magnitude
        is not a number in 0..2^53. The writer refuses invalid decimals. */
    static TomlValue decimal (double x, int places);
    static TomlValue decimal (TomlDecimal d);
    static TomlValue table (TomlTable t);
    static TomlValue tableArray (std::vector<TomlTable> tables);
    static TomlValue array (std::vector<TomlValue> values);

    Kind kind() const noexcept { return valueKind; }
    bool isScalar() const noexcept { return valueKind <= Kind::boolean; }

    const std::string& asString() const noexcept { return text; }
    int64_t asInteger() const noexcept { return number; }
    const TomlDecimal& asDecimal() const noexcept { return dec; }
    bool asBoolean() const noexcept { return flag; }
    const std::vector<TomlValue>& asArray() const noexcept { return values; }
    std::vector<TomlValue>& asArray() noexcept { return values; }
    const TomlTable& asTable() const noexcept { return *tables.front(); }
    TomlTable& asTable() noexcept { return *tables.front(); }
    /** The tables of an array of tables (or the one table of a table value). */
    const std::vector<std::unique_ptr<TomlTable>>& asTables() const noexcept { return tables; }
    std::vector<std::unique_ptr<TomlTable>>& asTables() noexcept { return tables; }

    uint32_t line = 0, column = 0;   // where the value began; 0, 0 for values made by code

private:
    Kind valueKind = Kind::empty;
    std::string text;
    int64_t number = 0;
    TomlDecimal dec;
    bool flag = false;
    std::vector<TomlValue> values;
    std::vector<std::unique_ptr<TomlTable>> tables;
};

/** A table whose entries keep insertion order, with a height-balanced search
    index beside them so that keys are found in logarithmic time. */
class TomlTable
{
public:
    enum State : uint8_t
    {
        implicit = 0,     // made by a header path
        dotted = 1,       // made or extended by dotted keys
        defined = 2,      // defined by a header
        closed = 3        // an inline table, or a table inside an inline array
    };

    struct Entry
    {
        std::string key;
        TomlValue value;
        uint32_t line = 0, column = 0;
    };

    TomlTable();
    ~TomlTable();
    TomlTable (TomlTable&&) noexcept;
    TomlTable& operator= (TomlTable&&) noexcept;

    /** Appends and indexes the entry; false (the value dropped) when the key
        is there already. */
    bool insert (std::string key, TomlValue value, uint32_t line = 0, uint32_t column = 0);
    const TomlValue* find (std::string_view key) const noexcept;
    TomlValue* find (std::string_view key) noexcept;
    /** The entry's position in insertion order, or -1. */
    int indexOf (std::string_view key) const noexcept;

    const std::vector<Entry>& entries() const noexcept { return items; }
    std::vector<Entry>& entries() noexcept { return items; }

    bool isInline = false;
    uint32_t headerLine = 0, headerColumn = 0;
    State state = implicit;

private:
    struct Node
    {
        uint32_t left = 0, right = 0;   // 1-based entry indices, 0 for none
        int32_t height = 1;
    };

    uint32_t insertNode (uint32_t node, uint32_t entry);
    int32_t heightOf (uint32_t node) const noexcept;
    void updateHeight (uint32_t node) noexcept;
    uint32_t rotateLeft (uint32_t node) noexcept;
    uint32_t rotateRight (uint32_t node) noexcept;

    std::vector<Entry> items;
    std::vector<Node> nodes;
    uint32_t root = 0;
};

/** A parsed or built document: its root table. */
struct TomlDocument
{
    TomlTable root;
};

struct TomlParseError
{
    enum Code : int32_t
    {
        textTooLong = 0,
        writerLimit = 1,
        byteOrderMark = 2,
        invalidUtf8 = 3,
        controlCharacter = 4,
        loneCarriageReturn = 5,
        keyExpected = 6,
        keyTooLong = 7,
        nestingTooDeep = 8,
        equalsExpected = 9,
        valueExpected = 10,
        noAcceptedForm = 11,
        unterminatedString = 12,
        stringTooLong = 13,
        invalidEscape = 14,
        invalidUnicodeEscape = 15,
        malformedNumber = 16,
        integerOutOfRange = 17,
        tooManyPlaces = 18,
        decimalOutOfRange = 19,
        arraySeparatorExpected = 20,
        unterminatedArray = 21,
        mixedArray = 22,
        tooManyElements = 23,
        headerBracketExpected = 24,
        lineEndExpected = 25,
        duplicateKey = 26,
        tableDefinedTwice = 27,
        keyConflict = 28,
        tooManyItems = 29,
        inlineTableNotClosed = 30,
        inlineSeparatorExpected = 31
    };

    int32_t code = 0;
    int32_t line = 0;
    int64_t column = 0;
};

/** Parser for the strict subset of TOML that cabinet descriptions use. It
    refuses every document on which the writer would fail. */
struct TomlParser
{
    static constexpr size_t maxTextBytes = 1048576;
    static constexpr size_t maxItems = 65536;
    static constexpr size_t maxKeyBytes = 256;
    static constexpr size_t maxStringBytes = 65536;
    static constexpr size_t maxDepth = 16;

    static std::variant<TomlDocument, TomlParseError> parse (std::string_view text);
};

/** Writes a document in the form the parser reads back. */
class TomlWriter
{
public:
    /** Empty when the document cannot be written; never a partial text. */
    static std::optional<std::string> write (const TomlDocument& document);

private:
    bool writeTable (const TomlTable& table, const std::string& path, size_t depth);
    bool writeValue (const TomlValue& value, bool directlyInTable, size_t depth);
    bool writeInlineTable (const TomlTable& table, size_t depth);
    bool countItem();

    std::string output;
    size_t items = 0;
    bool failed = false;
};

/** One finding of a table reader. */
struct TomlError
{
    enum Code : int32_t
    {
        missing = 0,
        wrongKind = 1,
        outOfRange = 2,
        unread = 3
    };

    int32_t code = 0;
    int32_t tolerated = 0;
    std::string path;
    uint32_t line = 0, column = 0;
};

/** Looks keys up in one table, marks them as read and collects findings with
    their dotted key paths. The typed reading is its user's. */
class TomlReader
{
public:
    TomlReader (const TomlTable& table, std::vector<TomlError>& findings, bool tolerateUnread, std::string path = {});
    /** A reader over a table value (a sub-table). */
    TomlReader (const TomlValue& tableValue, std::vector<TomlError>& findings, bool tolerateUnread, std::string path);

    /** The value, marked as read; when absent and not optional, a "missing"
        finding at the table's header. */
    const TomlValue* find (std::string_view key, bool optional = true);
    bool readString (std::string_view key, std::string& target);
    bool requireString (std::string_view key, std::string& target);
    void report (TomlError::Code code, std::string_view key, const TomlValue& value);
    std::string pathOf (std::string_view key) const;
    /** Once per reader: an "unread" finding for every entry not read. */
    void finish();

    /** A reader for the sub-table at key, sharing this reader's findings. */
    TomlReader subReader (std::string_view key, const TomlValue& tableValue) const;

    std::vector<TomlError>& findings() const noexcept { return list; }

private:
    bool readStringImpl (std::string_view key, std::string& target, bool optional);

    const TomlTable& table;
    std::vector<TomlError>& list;
    bool tolerateUnread;
    std::string path;
    std::vector<uint32_t> readMarks;
    size_t entryCount = 0;
    bool done = false;
};

/** Helpers shared by the parser, writer and reader. */
namespace toml
{
    bool isBareKey (std::string_view key) noexcept;
    bool isValidUtf8 (std::string_view text) noexcept;
    /** A key written bare when it can be, else quoted with the writer's escapes. */
    std::string formatKey (std::string_view key);
}

} // namespace tamsvik
