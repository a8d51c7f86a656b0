/*
 * Compares two channel layouts by value, passing each list to sameList, which picks the overload
 * of same for its entry type.
 */
#include "face/ChannelLayout.h"

#include <algorithm>

namespace tamsvik::face
{
namespace
{
bool same (const ChannelLayout::Knob& a, const ChannelLayout::Knob& b)
{
    // The curves compare as whole vectors, so a different number of points is already a
    // difference.
    return a.box == b.box && a.captionBox == b.captionBox && a.name == b.name && a.toneIndex == b.toneIndex
           && a.parameterId == b.parameterId && a.curve == b.curve;
}

bool same (const ChannelLayout::Key& a, const ChannelLayout::Key& b)
{
    return a.box == b.box && a.captionBox == b.captionBox && a.caption == b.caption
           && a.litWhenOff == b.litWhenOff && a.compact == b.compact;
}

bool same (const ChannelLayout::GroupCaption& a, const ChannelLayout::GroupCaption& b)
{
    return a.box == b.box && a.text == b.text;
}

template <typename Entry>
bool sameList (const std::vector<Entry>& a, const std::vector<Entry>& b)
{
    // The form of std::equal with both end iterators returns false for lists of unequal length
    // instead of reading past the shorter one. Order counts: the same entries rearranged are a
    // different list.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const Entry& x, const Entry& y) { return same (x, y); });
}
} // namespace

bool sameLayout (const ChannelLayout& a, const ChannelLayout& b)
{
    return sameList (a.knobs, b.knobs) && a.rowScale == b.rowScale && a.knobSize == b.knobSize
           && sameList (a.keys, b.keys) && a.firstRigKey == b.firstRigKey && sameList (a.groups, b.groups)
           && a.frame == b.frame && a.keyRowScale == b.keyRowScale;
}

} // namespace tamsvik::face
