#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cabir::synth
{

/** Key text to value text, keys ordered byte-wise. */
using KeyMap = std::map<std::string, std::string, std::less<>>;

struct Section
{
    std::string name;
    KeyMap keys;
};

/** A parsed cabinet model table: its sections in text order (names may repeat). */
struct Table
{
    std::vector<Section> sections;
};

struct XY
{
    double x = 0.0, y = 0.0;
    bool operator== (const XY& o) const noexcept { return x == o.x && y == o.y; }
};

struct Triple
{
    double a = 0.0, b = 0.0, c = 0.0;
    bool operator== (const Triple& o) const noexcept { return a == o.a && b == o.b && c == o.c; }
};

struct Range
{
    double lo = 0.0, hi = 0.0;
};

/** Parses a model table text; options named in switchedOff are dropped, the
    others lay their keys over their target sections. Never fails. */
Table parseTable (const std::string& text, const std::vector<std::string>& switchedOff);

/** The keys of the sections called name, with their inherit lists laid under
    them (at most eight levels below). Callers pass depth 0. */
KeyMap resolveSection (const Table& table, std::string_view name, int depth = 0);

/** The leading decimal number of text, or 0. */
double leadingNumber (std::string_view text);
double numberOf (const KeyMap& keys, std::string_view key, double fallback);
std::string textOf (const KeyMap& keys, std::string_view key, std::string_view fallback);
std::vector<double> numbersIn (std::string_view value);
std::vector<XY> pairsOf (const KeyMap& keys, std::string_view key);
std::vector<Triple> triplesOf (const KeyMap& keys, std::string_view key);
Range rangeOf (const KeyMap& keys, std::string_view key, Range fallback);

} // namespace cabir::synth
