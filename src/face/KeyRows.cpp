/*
 * Works out where a row's keys sit and how far they shrink, first scaling them down to the row's
 * minimum scale and then dropping keys from the end. rowCapacity() gives the limit that
 * placeKeys() drops to. switchKeyRow() turns the face geometry into such a row, and
 * searchlightKeysArea() places six keys in it to find the squares it joins.
 */
#include "face/KeyRows.h"

#include <cmath>

namespace tamsvik::face
{

int rowCapacity (const KeyRow& row) noexcept
{
    if (row.pitch <= 0.0f || row.keySize <= 0.0f)
        return 0;

    if (row.fit)
        return juce::jmax (0, (int) std::floor (row.width / (row.pitch * row.minimumScale) + 0.0001f));

    // n keys need n - 1 pitches plus one key size. With width 300, pitch 50, key size 40 and scale
    // 1, (300 - 40) / 50 gives 5 whole steps, so 6 keys. The small addend keeps a quotient just
    // under a whole number from losing a key.
    const auto slots = std::floor ((row.width / row.minimumScale - row.keySize) / row.pitch + 0.0001f);
    return slots < 0.0f ? 0 : (int) slots + 1;
}

PlacedKeys placeKeys (const KeyRow& row, int count)
{
    PlacedKeys placed;

    if (count <= 0 || row.pitch <= 0.0f || row.keySize <= 0.0f)
        return placed;

    int n = count;
    const auto capacity = rowCapacity (row);
    const auto middleY = row.y + row.height / 2.0f;

    if (row.fit)
    {
        placed.scale = juce::jmin (row.width / ((float) n * row.pitch), 1.0f);

        if (row.minimumScale > placed.scale)
        {
            n = juce::jmax (1, juce::jmin (n, capacity));
            placed.scale = row.minimumScale;
        }

        for (int i = 0; i < n; ++i)
            placed.centres.push_back ({ row.x + row.width / (float) n * ((float) i + 0.5f), middleY });

        return placed;
    }

    const auto needed = row.pitch * (float) (n - 1) + row.keySize;
    // The tolerance keeps the scale at exactly 1 for a row that fits but for rounding, which the
    // spread test below relies on.
    placed.scale = row.width + 0.001f >= needed ? 1.0f : row.width / needed;

    if (placed.scale < row.minimumScale)
    {
        n = juce::jmin (n, capacity);
        placed.scale = row.minimumScale;
    }

    auto step = row.pitch * placed.scale;

    // The end keys go where those of a full row would: with capacity 6 and pitch 50, three keys
    // stand 125 apart.
    if (row.spread && placed.scale >= 1.0f && n > 1 && n < capacity)
        step = (float) (capacity - 1) * row.pitch / (float) (n - 1);

    for (int i = 0; i < n; ++i)
        placed.centres.push_back ({ row.x + row.width / 2.0f - (float) (n - 1) * step / 2.0f + (float) i * step, middleY });

    return placed;
}

juce::Rectangle<int> centredRect (juce::Point<float> centre, float width, float height) noexcept
{
    return { juce::roundToInt (centre.x - width / 2.0f), juce::roundToInt (centre.y - height / 2.0f),
             juce::roundToInt (width), juce::roundToInt (height) };
}

KeyRow switchKeyRow (const tamsvik::FaceGeometry& geometry) noexcept
{
    // Dividing by three gives the pitch of four evenly spaced keys. The width then comes to four
    // pitches plus both caps, just what four keys need at scale 1.
    const auto first = geometry.switchKeys.front(), last = geometry.switchKeys.back();
    const auto pitch = (last.x - first.x) / 3.0f;
    const auto frameHeight = geometry.keyFrameHeight, right = geometry.keyFrameRight, left = geometry.keyFrameLeft;
    const auto x = first.x - pitch / 2.0f - left;
    return { x, first.y - frameHeight / 2.0f, last.x + pitch / 2.0f + right - x, frameHeight, pitch,
             pitch + left + right, geometry.switchRowMinimumScale, false, false };
}

juce::Rectangle<float> searchlightKeysArea (const tamsvik::FaceGeometry& geometry)
{
    // The row is laid out for six slots; the geometry names the two the searchlights take (2 .. 7).
    const auto row = switchKeyRow (geometry);
    const auto placed = placeKeys (row, 6);
    const auto side = row.keySize * placed.scale;
    juce::Rectangle<float> area;

    for (const auto slot : geometry.searchlightSlots)
        if (slot >= 2 && slot - 2 < (int) placed.centres.size())
        {
            const auto key = centredRect (placed.centres[(size_t) (slot - 2)], side, side).toFloat();
            area = area.isEmpty() ? key : area.getUnion (key);
        }

    return area;
}

} // namespace tamsvik::face
