#pragma once

#include "drive/TitanDrive.h"
#include "panel/PanelTestArt.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace tamsvik::test
{
/** Runs the message loop until `done` holds or the time is up; whether it holds. */
inline bool runUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    return done();
}

/** Runs the message loop until `done` holds, for as long as `progress` keeps
    moving: false only once it has stood still for `stallMs`. A busy or slow
    machine makes each step take longer but never stops the steps coming, so
    only a stall (a hung renderer, a lost timer) fails the wait. */
inline bool runWhileProgressing (const std::function<bool()>& done, const std::function<int()>& progress, int stallMs)
{
    auto last = progress();
    auto lastMoved = juce::Time::getMillisecondCounter();

    while (! done())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        const auto now = juce::Time::getMillisecondCounter();

        if (const auto current = progress(); current != last)
        {
            last = current;
            lastMoved = now;
        }
        else if (now - lastMoved > (juce::uint32) stallMs)
        {
            return done();
        }
    }

    return true;
}

/** This product with the scenes a factory makes behind the glass. */
struct ProductWithScene
{
    explicit ProductWithScene (std::function<std::unique_ptr<lanternfell::Drive>()> makeDrive)
        : skin (panelSkin()), product (editorProduct())
    {
        skin.makeDrive = std::move (makeDrive);
        product.skin = &skin;
    }

    lanternfell::Skin skin;
    Product product;
};

/** This product with the deliverables' scene behind the glass. */
inline const Product& editorProductWithScene()
{
    static const ProductWithScene product ([]() -> std::unique_ptr<lanternfell::Drive> { return std::make_unique<sorrelwick::TitanDrive>(); });
    return product.product;
}
} // namespace tamsvik::test
