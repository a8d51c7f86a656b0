/*
 * Keeps a note visible over an editor while its text source returns something, and moves it clear
 * of the controls beneath. The constructor and the timer both go through update, which polls the
 * text and, if there is any, places the banner, raises it and shows it. Placement gathers
 * obstacles and marked rooms from the host's component tree, in host coordinates, and lets
 * bestFreeRectangle choose. Callbacks from the host repeat the placement between polls and tie the
 * banner's lifetime to the host's.
 */
#include "core/ui/MissingFileBanner.h"
#include "core/Palette.h"

#include <cstdint>

namespace tamsvik::ui
{
namespace
{
constexpr int maxWidth = 420, maxHeight = 150;
constexpr int roomyWidth = 150, roomyHeight = 64;
constexpr int obstacleMargin = 2, hostMargin = 6;

bool isRoom (const juce::Component& component)
{
    return (bool) component.getProperties()[MissingFileBanner::roomProperty];
}

bool isShownWithSize (const juce::Component& component)
{
    return component.isVisible() && component.getWidth() > 0 && component.getHeight() > 0;
}

std::int64_t areaOf (const juce::Component& component)
{
    return (std::int64_t) component.getWidth() * component.getHeight();
}

/** Small clickable controls are obstacles; larger panels only hold them. */
void collectObstacles (const juce::Component& host, const juce::Component& parent, const juce::Component& banner,
                       std::int64_t smallArea, std::vector<juce::Rectangle<int>>& obstacles)
{
    for (auto* child : parent.getChildren())
    {
        // Skipping a room skips its whole subtree, so controls inside it never count as obstacles.
        if (child == &banner || ! isShownWithSize (*child) || isRoom (*child))
            continue;

        bool clicksOnSelf = false, clicksOnChildren = false;
        child->getInterceptsMouseClicks (clicksOnSelf, clicksOnChildren);

        // The limit is a twelfth of the host's area: in a 600 by 400 editor it is 20000, so a 100
        // by 40 button blocks its spot, while a 300 by 200 panel is only searched for controls
        // inside it.
        if (clicksOnSelf && areaOf (*child) <= smallArea)
            obstacles.push_back (host.getLocalArea (child, child->getLocalBounds()));
        else if (child->getNumChildComponents() > 0 && (clicksOnSelf || clicksOnChildren))
            collectObstacles (host, *child, banner, smallArea, obstacles);
    }
}

void collectRooms (const juce::Component& host, const juce::Component& parent, const juce::Component& banner,
                   std::vector<juce::Rectangle<int>>& rooms)
{
    for (auto* child : parent.getChildren())
    {
        if (child == &banner || ! child->isVisible())
            continue;

        if (isRoom (*child))
            rooms.push_back (host.getLocalArea (child, child->getLocalBounds()));

        collectRooms (host, *child, banner, rooms);
    }
}

bool isRoomy (juce::Rectangle<int> r) noexcept
{
    return r.getWidth() >= roomyWidth && r.getHeight() >= roomyHeight;
}
} // namespace

const juce::Identifier MissingFileBanner::roomProperty { "missingFileRoom" };

MissingFileBanner::MissingFileBanner (juce::Component& hostToUse, TextSource source)
    : host (hostToUse), textSource (std::move (source))
{
    // A note, not a control: clicks go through to the editor beneath.
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    host.addChildComponent (this);
    host.addComponentListener (this);
    update();
    startTimerHz (4);
}

MissingFileBanner::~MissingFileBanner()
{
    // Must come before the base destructor takes the banner out of its parent, which reports a
    // child change to the host's listeners.
    host.removeComponentListener (this);
    stopTimer();
}

void MissingFileBanner::update()
{
    const auto text = textSource != nullptr ? textSource() : juce::String();
    const auto changed = text != currentText;
    currentText = text;

    if (currentText.isEmpty())
    {
        setVisible (false);
        return;
    }

    // Runs on every poll with text, since the host's listeners hear nothing when a nested control
    // moves.
    place();

    if (changed)
        repaint();

    bringToFrontIfNeeded();
    setVisible (true);
}

void MissingFileBanner::bringToFrontIfNeeded()
{
    // Reordering reports a child change, which leads back here through componentChildrenChanged;
    // the index test ends that loop.
    if (host.getIndexOfChildComponent (this) != host.getNumChildComponents() - 1)
        toFront (false);
}

void MissingFileBanner::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && isVisible())
        place();
}

void MissingFileBanner::componentChildrenChanged (juce::Component&)
{
    if (! isVisible())
        return;

    bringToFrontIfNeeded();
    place();
}

// The host calls this from its Component destructor before it lets go of its children and
// listeners, so the banner's destructor can still use the host reference.
void MissingFileBanner::componentBeingDeleted (juce::Component&)
{
    // The host owns its banner: it goes with it.
    delete this;
}

//==============================================================================
std::vector<juce::Rectangle<int>> MissingFileBanner::findObstacles() const
{
    std::vector<juce::Rectangle<int>> obstacles;
    collectObstacles (host, host, *this, std::max<std::int64_t> (1, areaOf (host) / 12), obstacles);
    return obstacles;
}

std::vector<juce::Rectangle<int>> MissingFileBanner::findRooms() const
{
    std::vector<juce::Rectangle<int>> rooms;
    collectRooms (host, host, *this, rooms);
    return rooms;
}

void MissingFileBanner::place()
{
    const auto obstacles = findObstacles();
    const auto hostArea = host.getLocalBounds();

    // Rooms come in tree order, a parent before those inside it, and the first roomy spot wins
    // even if a later one is larger.
    for (const auto& room : findRooms())
    {
        if (const auto spot = bestFreeRectangle (room.getIntersection (hostArea), obstacles); isRoomy (spot))
        {
            setBounds (spot);
            return;
        }
    }

    auto spot = bestFreeRectangle (hostArea.reduced (hostMargin), obstacles);

    if (spot.isEmpty())
    {
        // Nowhere free: a strip along the bottom, or the whole of a short editor.
        const auto tall = host.getHeight() >= 77;
        // From 77 up the strip is 64 high and ends 6 above the bottom edge; at 76 the other branch
        // gives the same height, 76 - 12 = 64.
        spot = { hostMargin, tall ? host.getHeight() - 70 : hostMargin, host.getWidth() - 2 * hostMargin,
                 tall ? roomyHeight : host.getHeight() - 2 * hostMargin };
    }

    setBounds (spot);
}

juce::Rectangle<int> MissingFileBanner::bestFreeRectangle (juce::Rectangle<int> area,
                                                           const std::vector<juce::Rectangle<int>>& obstacles)
{
    std::vector<juce::Rectangle<int>> blocked;

    for (const auto& obstacle : obstacles)
        if (const auto grown = obstacle.expanded (obstacleMargin).getIntersection (area); ! grown.isEmpty())
            blocked.push_back (grown);

    // A free rectangle that cannot grow rests on edges of the area or of obstacles, so only those
    // are tried. In an area of 400 by 200 with its top 100 rows taken, the grown block ends at
    // 102, and left 0, right 400 and top 102 give 400 by 98.
    std::vector<int> lefts { area.getX() }, rights { area.getRight() }, tops { area.getY() };

    for (const auto& b : blocked)
    {
        lefts.push_back (b.getRight());
        rights.push_back (b.getX());
        tops.push_back (b.getBottom());
    }

    // Exceeds the largest size score, 420 * 150 = 63000, so a spot of at least 150 by 64 beats a
    // long thin one whatever its area.
    constexpr std::int64_t roomyBonus = std::int64_t (1) << 40;
    std::int64_t bestScore = -1;
    juce::Rectangle<int> best;

    for (const auto l : lefts)
    {
        for (const auto r : rights)
        {
            if (r - l < 40)
                continue;

            for (const auto t : tops)
            {
                auto bottom = area.getBottom();
                auto covered = false;

                for (const auto& b : blocked)
                {
                    if (b.getX() >= r || b.getRight() <= l)
                        continue;

                    // A block that ends exactly at t does not cover it, so the space right under
                    // an obstacle stays usable.
                    if (b.getY() <= t && b.getBottom() > t)
                    {
                        covered = true;
                        break;
                    }

                    if (b.getY() > t)
                        bottom = std::min (bottom, b.getY());
                }

                const auto h = bottom - t, w = r - l;

                if (covered || h <= 23)
                    continue;

                const auto score = (w >= roomyWidth && h >= roomyHeight ? roomyBonus : 0)
                                   + (std::int64_t) std::min (h, maxHeight) * std::min (w, maxWidth);

                if (score > bestScore)
                {
                    bestScore = score;
                    best = { l, t, w, h };
                }
            }
        }
    }

    if (bestScore < 0)
        return {};

    // Only the surplus is trimmed: a free space of 600 by 300 at the origin yields 420 by 150 at
    // (90, 75).
    const auto width = std::min (best.getWidth(), maxWidth), height = std::min (best.getHeight(), maxHeight);
    return { best.getX() + (best.getWidth() - width) / 2, best.getY() + (best.getHeight() - height) / 2, width, height };
}

//==============================================================================
void MissingFileBanner::paint (juce::Graphics& g)
{
    const auto frame = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (palette::bannerPanel.withAlpha (0.94f));
    g.fillRoundedRectangle (frame, 6.0f);
    g.setColour (palette::bannerAlarm);
    g.drawRoundedRectangle (frame, 6.0f, 2.0f);

    const auto inner = getLocalBounds().reduced (10, 6);
    g.setColour (palette::paperInk);
    g.setFont (juce::Font (14.0f));
    // Allows one line per 16 pixels: a banner 64 high has 52 inside and takes three. The scale of
    // 1.0 forbids squeezing the text.
    g.drawFittedText (currentText, inner, juce::Justification::centred, std::max (1, inner.getHeight() / 16), 1.0f);
}
} // namespace tamsvik::ui
