/*
 * Implements the values and tables of a document, plus the key and UTF-8 checks. A table keeps its
 * entries in insertion order in one vector and an AVL tree in a second, where node i belongs to
 * entry i. Links are 1-based positions, so 0 can mean no child. Entries must therefore not be
 * reordered, removed or given new keys from outside, or lookups go astray.
 */
#include "cabinet/toml/Toml.h"

#include <cmath>

namespace tamsvik
{

//==============================================================================
bool TomlDecimal::isValid() const noexcept
{
    // A default decimal has places 0 and so is invalid, which is how the scaling factory signals
    // failure.
    const auto magnitude = mantissa < 0 ? -mantissa : mantissa;
    return places >= 1 && places <= 9 && magnitude <= maxMantissa && (! negativeZero || mantissa == 0);
}

double TomlDecimal::toDouble() const noexcept
{
    static constexpr double powers[] = { 1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9 };
    // A valid mantissa converts to double exactly, so only the division rounds: 110 with 2 places
    // gives 1.1. The index is capped to stay inside the table for invalid places.
    const auto value = (double) mantissa / powers[places <= 9 ? places : 9];
    return negativeZero ? -0.0 : value;
}

bool TomlDecimal::operator== (const TomlDecimal& other) const noexcept
{
    // Compares the written form, not the number: 1.1 (11, 1 place) and 1.10 (110, 2 places)
    // differ.
    return mantissa == other.mantissa && places == other.places && negativeZero == other.negativeZero;
}

//==============================================================================
TomlValue::TomlValue() = default;
// Defaulted here because TomlTable is still incomplete where the header declares this class, and
// destroying the owned tables needs the full type.
TomlValue::~TomlValue() = default;
TomlValue::TomlValue (TomlValue&&) noexcept = default;
TomlValue& TomlValue::operator= (TomlValue&&) noexcept = default;

TomlValue TomlValue::string (std::string t)
{
    TomlValue v;
    v.valueKind = Kind::string;
    v.text = std::move (t);
    return v;
}

TomlValue TomlValue::integer (int64_t n)
{
    TomlValue v;
    v.valueKind = Kind::integer;
    v.number = n;
    return v;
}

TomlValue TomlValue::boolean (bool b)
{
    TomlValue v;
    v.valueKind = Kind::boolean;
    v.flag = b;
    return v;
}

TomlValue TomlValue::decimal (TomlDecimal d)
{
    TomlValue v;
    v.valueKind = Kind::decimal;
    v.dec = d;
    return v;
}

TomlValue TomlValue::decimal (double x, int places)
{
    TomlDecimal d;
    if (places < 1 || places > 9)
        return decimal (d);

    const auto scaled = std::fabs (x) * std::pow (10.0, places);
    // Written as a negated range test so that NaN, which fails every comparison, is refused along
    // with infinity.
    if (! (scaled >= 0.0 && scaled <= (double) TomlDecimal::maxMantissa))
        return decimal (d);

    const auto rounded = std::floor (scaled + 0.5);   // halves away from zero on the magnitude
    if (rounded > (double) TomlDecimal::maxMantissa)
        return decimal (d);

    const auto magnitude = (int64_t) rounded;
    d.places = (uint8_t) places;
    // For example -0.125 at 2 places scales to 12.5, rounds to 13 and is stored as -13. With -0.04
    // at 1 place the magnitude is 0, so the sign survives only in negativeZero.
    d.mantissa = std::signbit (x) ? -magnitude : magnitude;
    d.negativeZero = magnitude == 0 && std::signbit (x);
    return decimal (d);
}

TomlValue TomlValue::table (TomlTable t)
{
    TomlValue v;
    v.valueKind = Kind::table;
    // The table lives on the heap, so its address stays the same when the value is moved.
    v.tables.push_back (std::make_unique<TomlTable> (std::move (t)));
    return v;
}

TomlValue TomlValue::tableArray (std::vector<TomlTable> list)
{
    TomlValue v;
    v.valueKind = Kind::tableArray;
    for (auto& t : list)
        v.tables.push_back (std::make_unique<TomlTable> (std::move (t)));
    return v;
}

TomlValue TomlValue::array (std::vector<TomlValue> list)
{
    TomlValue v;
    v.valueKind = Kind::array;
    v.values = std::move (list);
    return v;
}

//==============================================================================
TomlTable::TomlTable() = default;
TomlTable::~TomlTable() = default;
TomlTable::TomlTable (TomlTable&&) noexcept = default;
TomlTable& TomlTable::operator= (TomlTable&&) noexcept = default;

int32_t TomlTable::heightOf (uint32_t node) const noexcept
{
    return node == 0 ? 0 : nodes[node - 1].height;
}

void TomlTable::updateHeight (uint32_t node) noexcept
{
    auto& n = nodes[node - 1];
    n.height = 1 + std::max (heightOf (n.left), heightOf (n.right));
}

// Lifts the left child above node, which must have one. The child's right subtree holds keys
// between the two and so becomes node's left subtree. Node now lies below the pivot, so its height
// is updated first. The caller must store the returned root in place of node.
uint32_t TomlTable::rotateRight (uint32_t node) noexcept
{
    const auto pivot = nodes[node - 1].left;
    nodes[node - 1].left = nodes[pivot - 1].right;
    nodes[pivot - 1].right = node;
    updateHeight (node);
    updateHeight (pivot);
    return pivot;
}

// The mirror image of rotateRight; node must have a right child.
uint32_t TomlTable::rotateLeft (uint32_t node) noexcept
{
    const auto pivot = nodes[node - 1].right;
    nodes[node - 1].right = nodes[pivot - 1].left;
    nodes[pivot - 1].left = node;
    updateHeight (node);
    updateHeight (pivot);
    return pivot;
}

// Links the entry below node and returns the subtree's possibly new root, which each level stores
// in its parent's link. Heights are refreshed and balance restored on the way back up. Inserting
// a, b, c leaves a with balance -2, and rotateLeft makes b the root.
uint32_t TomlTable::insertNode (uint32_t node, uint32_t entry)
{
    if (node == 0)
        return entry;

    const auto& key = items[entry - 1].key;
    if (key < items[node - 1].key)
        nodes[node - 1].left = insertNode (nodes[node - 1].left, entry);
    else
        nodes[node - 1].right = insertNode (nodes[node - 1].right, entry);

    updateHeight (node);
    const auto balance = heightOf (nodes[node - 1].left) - heightOf (nodes[node - 1].right);

    if (balance > 1)
    {
        const auto left = nodes[node - 1].left;
        // A left child that leans right needs its own rotation first. For c, a, b, rotating a left
        // puts b under c, and rotating c right then puts b on top.
        if (heightOf (nodes[left - 1].left) < heightOf (nodes[left - 1].right))
            nodes[node - 1].left = rotateLeft (left);
        return rotateRight (node);
    }

    if (balance < -1)
    {
        const auto right = nodes[node - 1].right;
        if (heightOf (nodes[right - 1].right) < heightOf (nodes[right - 1].left))
            nodes[node - 1].right = rotateRight (right);
        return rotateLeft (node);
    }

    return node;
}

bool TomlTable::insert (std::string key, TomlValue value, uint32_t line, uint32_t column)
{
    // Checked before anything changes, so a duplicate leaves the table as it was; insertNode
    // relies on keys being distinct.
    if (indexOf (key) >= 0)
        return false;

    // Entry and node must both exist before linking, since insertNode reads them by position.
    // Growth can move the entries, so pointers obtained from find do not outlast an insert.
    items.push_back ({ std::move (key), std::move (value), line, column });
    nodes.push_back ({});
    root = insertNode (root, (uint32_t) items.size());
    return true;
}

int TomlTable::indexOf (std::string_view key) const noexcept
{
    auto node = root;
    while (node != 0)
    {
        // Orders keys as the comparison in insertNode does, which the search depends on.
        const auto c = key.compare (items[node - 1].key);
        if (c == 0)
            return (int) node - 1;
        node = c < 0 ? nodes[node - 1].left : nodes[node - 1].right;
    }
    return -1;
}

const TomlValue* TomlTable::find (std::string_view key) const noexcept
{
    const auto i = indexOf (key);
    return i < 0 ? nullptr : &items[(size_t) i].value;
}

TomlValue* TomlTable::find (std::string_view key) noexcept
{
    const auto i = indexOf (key);
    return i < 0 ? nullptr : &items[(size_t) i].value;
}

//==============================================================================
namespace toml
{
    static bool isBareChar (unsigned char c) noexcept
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    }

    bool isBareKey (std::string_view key) noexcept
    {
        // An empty key has no bare form and must be quoted.
        if (key.empty())
            return false;
        for (auto c : key)
            if (! isBareChar ((unsigned char) c))
                return false;
        return true;
    }

    bool isValidUtf8 (std::string_view text) noexcept
    {
        size_t i = 0;
        while (i < text.size())
        {
            const auto c = (unsigned char) text[i];
            if (c < 0x80) { ++i; continue; }
            // Refuses stray continuation bytes, the leads C0 and C1, which could only start
            // overlong forms, and leads beyond the Unicode range.
            if (c < 0xC2 || c > 0xF4)
                return false;

            const size_t length = c < 0xE0 ? 2 : (c < 0xF0 ? 3 : 4);
            // A sequence cut off by the end of the text is invalid, and this keeps the loop below
            // in bounds.
            if (i + length > text.size())
                return false;

            // Keeps the lead's payload bits; each continuation adds six. E2 82 AC goes from 2 to
            // 0x82 to 0x20AC.
            uint32_t cp = c & (length == 2 ? 0x1F : (length == 3 ? 0x0F : 0x07));
            for (size_t k = 1; k < length; ++k)
            {
                const auto cc = (unsigned char) text[i + k];
                if ((cc & 0xC0) != 0x80)
                    return false;
                cp = (cp << 6) | (cc & 0x3F);
            }

            // Only the assembled code point reveals overlong three- and four-byte forms, such as
            // E0 80 80 for 0, surrogates, and values above 0x10FFFF.
            if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
                return false;
            i += length;
        }
        return true;
    }
}

} // namespace tamsvik
