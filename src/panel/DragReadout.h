#pragma once

namespace tamsvik::face
{
/** Chains a read-out onto a widget's drag: `say` runs as the drag starts and on
    every change, `hide` as it ends, each after what the widget did before. */
template <typename Widget, typename Say, typename Hide>
void sayWhileDragged (Widget& widget, Say say, Hide hide)
{
    widget.onDragStart = [previous = widget.onDragStart, say]
    {
        if (previous)
            previous();
        say();
    };
    widget.onValueChange = [previous = widget.onValueChange, say] (float value)
    {
        if (previous)
            previous (value);
        say();
    };
    widget.onDragEnd = [previous = widget.onDragEnd, hide] (const auto&... event)
    {
        if (previous)
            previous (event...);
        hide();
    };
}
} // namespace tamsvik::face
