#include "capture/rig/RigPackage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace quorvane::rigplayer
{
namespace
{
bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string trimmedLower (const std::string& text)
{
    size_t start = 0, end = text.size();

    while (start < end && isBlank (text[start])) ++start;
    while (end > start && isBlank (text[end - 1])) --end;

    std::string result = text.substr (start, end - start);

    for (auto& c : result)
        c = (char) std::tolower ((unsigned char) c);

    return result;
}
} // namespace

int parseShortDecimal (const std::string& text)
{
    size_t start = 0, end = text.size();

    while (start < end && isBlank (text[start])) ++start;
    while (end > start && isBlank (text[end - 1])) --end;

    if (end - start < 1 || end - start > 6)
        return -1;

    int value = 0;

    for (size_t i = start; i < end; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return -1;

        value = value * 10 + (text[i] - '0');
    }

    return value;
}

std::string defaultLabelOf (const RigControl& control)
{
    if (control.values.empty())
        return {};

    if (control.role == ControlRole::gain)
    {
        int smallest = -1, largest = -1;

        for (const auto& value : control.values)
        {
            const auto n = parseShortDecimal (value);

            if (n >= 0)
            {
                smallest = smallest < 0 ? n : std::min (smallest, n);
                largest = std::max (largest, n);
            }
        }

        if (largest < 0)
            return control.values.front();

        const int target = (control.sweep > 0 ? control.sweep : smallest + largest) / 2;
        const std::string* best = nullptr;
        int bestDistance = 0;

        for (const auto& value : control.values)
        {
            const auto n = parseShortDecimal (value);

            if (n < 0)
                continue;

            const auto distance = std::abs (n - target);

            if (best == nullptr || distance < bestDistance)
            {
                best = &value;
                bestDistance = distance;
            }
        }

        return *best;
    }

    if (control.role == ControlRole::boost)
    {
        for (const auto& value : control.values)
        {
            const auto text = trimmedLower (value);

            if (text == "off" || text == "no" || text == "false" || text == "0" || text.empty())
                return value;
        }
    }

    return control.values.front();
}

TextMap defaultSettingsOf (const ModelSet& models)
{
    TextMap settings;

    for (const auto& control : models.controls)
        settings[control.name] = defaultLabelOf (control);

    return settings;
}

const ModelFile* ModelSet::findModelFile (const TextMap& settings) const
{
    for (const auto& file : modelFiles)
        if (file.settings == settings)
            return &file;

    return nullptr;
}

const ModelFile* ModelSet::chooseModelFile (TextMap& settings, const std::string& controlName, const std::string& value) const
{
    if (modelFiles.empty())
        return nullptr;

    const auto old = settings.find (controlName);
    const bool hadOld = old != settings.end();
    const std::string oldValue = hadOld ? old->second : std::string();
    settings[controlName] = value;

    if (const auto* exact = findModelFile (settings))
        return exact;

    const auto defaults = defaultSettingsOf (*this);
    const auto lookup = [] (const TextMap& map, const std::string& key)
    {
        const auto it = map.find (key);
        return it == map.end() ? std::string() : it->second;
    };

    const ModelFile* best = nullptr;
    int bestScore = 0, bestCount = 0;

    for (const auto& file : modelFiles)
    {
        const auto own = file.settings.find (controlName);

        if (own == file.settings.end() || own->second != value)
            continue;

        int score = 0, count = 0;

        for (const auto& control : controls)
        {
            if (control.name == controlName)
                continue;

            const auto p = lookup (file.settings, control.name);
            const auto d = lookup (defaults, control.name);

            if (p == lookup (settings, control.name))
                score += 4;
            else if (p == d)
                score += 1;

            count += p == d ? 1 : 0;
        }

        if (best == nullptr || score > bestScore || (score == bestScore && count > bestCount))
        {
            best = &file;
            bestScore = score;
            bestCount = count;
        }
    }

    if (best != nullptr)
    {
        settings = best->settings;
        return best;
    }

    if (hadOld)
        settings[controlName] = oldValue;
    else
        settings.erase (controlName);

    return nullptr;
}

int classifyTone (const std::string& text)
{
    const auto t = trimmedLower (text);

    if (t == "edge") return 1;
    if (t == "crunch") return 2;
    if (t == "hi-gain" || t == "high-gain") return 3;
    if (t == "modern") return 4;
    return 0;
}

int classifyGear (const std::string& text)
{
    const auto t = trimmedLower (text);

    if (t.empty()) return 2;
    if (t == "pedal") return 0;
    if (t == "preamp" || t == "amp") return 1;
    return 3;
}

bool driverValue (const std::vector<ToneControl>& tones, const TextMap& overrides, const std::string& name,
                  double& hz, double& q)
{
    const ToneControl* tone = nullptr;

    for (const auto& t : tones)
        if (t.name == name && ! t.positions.empty() && t.sweptBands.empty() && t.positions.front().hz > 0.0)
        {
            tone = &t;
            break;
        }

    if (tone == nullptr)
        return false;

    const auto override = overrides.find (name);
    const auto current = override != overrides.end() ? override->second
                       : ! tone->defaultValue.empty() ? tone->defaultValue : tone->reference;

    for (const auto& position : tone->positions)
        if (position.value == current)
        {
            hz = position.hz;
            q = position.q;
            return hz > 0.0;
        }

    const auto n = parseShortDecimal (current);

    if (tone->sweep <= 0 || n < 0)
        return false;

    const auto t = std::clamp ((double) n / tone->sweep, 0.0, 1.0);
    const auto& positions = tone->positions;
    const TonePosition* first = nullptr;
    const TonePosition* second = nullptr;

    if (t <= positions.front().norm)
        first = &positions.front();
    else if (t >= positions.back().norm)
        first = &positions.back();
    else
        for (size_t i = 1; i < positions.size(); ++i)
            if (positions[i].norm >= t)
            {
                first = &positions[i - 1];
                second = &positions[i];
                break;
            }

    if (first == nullptr || first->hz <= 0.0 || (second != nullptr && second->hz <= 0.0))
        return false;

    if (second == nullptr || ! (second->norm > first->norm))
    {
        hz = first->hz;
        q = first->q;
        return true;
    }

    const auto u = (t - first->norm) / (second->norm - first->norm);
    hz = first->hz * std::pow (second->hz / first->hz, u);
    q = first->q + (second->q - first->q) * u;
    return true;
}

} // namespace quorvane::rigplayer
