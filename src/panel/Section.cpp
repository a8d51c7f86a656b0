/*
 * Ties widgets to parameters and passes the face's events on to its sections. Subscriptions finds
 * parameters through its context and owns the attachments and lent callback slots until clear
 * gives them back. SectionList sends general events to every section in order, but a key press or
 * click stops at the first one that takes it.
 */
#include "panel/Section.h"

#include "face/ArtKnob.h"
#include "face/Attachments.h"
#include "face/PushButton.h"
#include "face/Sliders.h"

namespace tamsvik::face
{

juce::RangedAudioParameter* SectionContext::parameter (const juce::String& id) const
{
    // An empty id and an unknown one both give null, so callers need a single test.
    return id.isEmpty() ? nullptr : parameters.getParameter (id);
}

//==============================================================================
Subscriptions::Subscriptions (const SectionContext& contextToUse) : context (contextToUse) {}

Subscriptions::~Subscriptions()
{
    clear();
}

void Subscriptions::clear()
{
    // The slots lent out go first: an attachment torn down after them can call nobody back.
    while (! leases.empty())
        leases.pop_back();

    // Attachments go one at a time, the newest first.
    while (! attachments.empty())
        attachments.pop_back();
}

template <typename Widget>
bool Subscriptions::attach (Widget& widget, const juce::String& parameterId)
{
    auto* p = context.parameter (parameterId);

    if (p == nullptr)
        return false;

    attachments.push_back (face::attach (widget, *p, context.surface.resetValueFor (*p)));
    return true;
}

// The template's body is only in this source file, so another widget type needs its own line here
// to link.
template bool Subscriptions::attach (ArtKnob&, const juce::String&);
template bool Subscriptions::attach (PlateSlider&, const juce::String&);
template bool Subscriptions::attach (ColumnFader&, const juce::String&);

template <typename Key>
bool Subscriptions::bindSwitch (Key& key, const juce::String& parameterId)
{
    auto* p = context.parameter (parameterId);

    if (p == nullptr)
        return false;

    // The callback keeps a bare pointer, so the key must outlive its attachment.
    auto* shown = &key;
    auto attachment = std::make_unique<juce::ParameterAttachment> (
        *p, [shown, p] (float value) { shown->setOn (p->convertTo0to1 (value) > 0.5f, false); }, nullptr);

    // Taken before the attachment is moved into the list; the move changes the owner, not the
    // address, so the pointer stays good.
    auto* gestures = attachment.get();
    occupy<void (bool)> (key.onChange, [gestures, p] (bool on)
    {
        // A click is one complete gesture, with its begin and end around the value.
        gestures->setValueAsCompleteGesture (p->convertFrom0to1 (on ? 1.0f : 0.0f));
    });

    // Shows the present value now instead of at the first change.
    attachment->sendInitialUpdate();
    attachments.push_back (std::move (attachment));
    return true;
}

template bool Subscriptions::bindSwitch (PushButton&, const juce::String&);

// The returned attachment stays owned here and dies with clear, so a caller must neither delete it
// nor use it afterwards.
juce::ParameterAttachment* Subscriptions::watch (const juce::String& parameterId, std::function<void (float)> onChange)
{
    auto* p = context.parameter (parameterId);

    if (p == nullptr)
        return nullptr;

    attachments.push_back (std::make_unique<juce::ParameterAttachment> (*p, std::move (onChange), nullptr));
    // On the message thread this runs onChange before watch returns, so the callback cannot count
    // on the returned pointer yet.
    attachments.back()->sendInitialUpdate();
    return attachments.back().get();
}

//==============================================================================
void SectionList::channelShown (int channel)
{
    for (auto& section : sections)
        section->channelShown (channel);
}

void SectionList::layoutChanged (const ChannelLayout& layout)
{
    for (auto& section : sections)
        section->layoutChanged (layout);
}

void SectionList::canvasResized()
{
    for (auto& section : sections)
        section->canvasResized();
}

void SectionList::tick()
{
    for (auto& section : sections)
        section->tick();
}

bool SectionList::keyPressed (const juce::KeyPress& key)
{
    // Sections added earlier get the first chance, and later ones never see a key that was taken.
    for (auto& section : sections)
        if (section->keyPressed (key))
            return true;

    return false;
}

bool SectionList::canvasClicked (juce::Point<int> canvasPoint, bool rightButton)
{
    for (auto& section : sections)
        if (section->canvasClicked (canvasPoint, rightButton))
            return true;

    return false;
}

void SectionList::describe (WebDescription& description)
{
    for (auto& section : sections)
        section->describe (description);
}

void SectionList::clear()
{
    // The last section added goes first, so a section may still use earlier ones while it is torn
    // down.
    while (! sections.empty())
        sections.pop_back();
}

} // namespace tamsvik::face
