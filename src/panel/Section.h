#pragma once

#include "core/EditorSurface.h"
#include "face/ChannelLayout.h"
#include "panel/Places.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace tamsvik
{
class SnapshotManager;

namespace channels
{
class Channels;
}
} // namespace tamsvik

namespace tamsvik::face
{
class FaceMenuHost;
class PendingEditBatch;
class WebExport;

/** Places a component at a design rectangle rounded to whole units. */
inline void place (juce::Component& component, juce::Rectangle<float> r)
{
    component.setBounds (r.toNearestInt());
}

/** The frame's services a section may call: the hint bubble, the face's
    menus at a control, the sheet over the face and the pending edit batch.
    The Console is the one frame; a test gives its own. */
class SectionFrame
{
public:
    virtual ~SectionFrame() = default;

    /** The hint bubble at a point of the canvas; an empty text hides it. */
    virtual void showTag (juce::Point<float> canvasPoint, const juce::String& text) = 0;
    /** The hint bubble for 1500 ms; a newer one is never cut short. */
    virtual void sayForAMoment (juce::Point<float> canvasPoint, const juce::String& text) = 0;
    /** Opens a face menu at its control, or at the pointer without one. */
    virtual void showMenuAt (juce::PopupMenu menu, juce::Component* control) = 0;
    /** Shows a component modally over the face, replacing any sheet shown. */
    virtual void showSheet (std::unique_ptr<juce::Component> content) = 0;
    /** Closes the run of quick edits, before a menu, a shortcut or an action. */
    virtual void closePendingBatch() = 0;
};

/** What a section is built from: the parameters and their history, the
    menus, the channel store, where its widgets go and how they look. Lent
    by the Console, which outlives every section. */
struct SectionContext
{
    EditorSurface& surface;
    juce::AudioProcessorValueTreeState& parameters;
    SnapshotManager& history;
    FaceMenuHost& menus;
    /** Null for a product without channels. */
    channels::Channels* channels;
    /** The canvas the widgets are children of, in design units. */
    juce::Component& canvas;
    const Places& places;
    const Look& look;
    SectionFrame& frame;

    /** A parameter of the layout; null for an empty or unknown id. */
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
};

//==============================================================================
/** The bindings a section holds: parameter attachments, change watches and
    callbacks lent to slots it does not own. Everything here lets go when
    the holder is destroyed, so a section declares it after its widgets and
    no destructor has to empty a callback by hand. */
class Subscriptions
{
public:
    explicit Subscriptions (const SectionContext& context);
    ~Subscriptions();

    /** Binds a continuous control to a parameter with the layout's reset
        value; false (and nothing bound) when the layout has no such id. */
    template <typename Widget>
    bool attach (Widget& widget, const juce::String& parameterId);

    /** Binds a latching key to a switch parameter; false for a missing id. */
    template <typename Key>
    bool bindSwitch (Key& key, const juce::String& parameterId);

    /** Calls back with the parameter's value now and after each change; null for a missing id. */
    juce::ParameterAttachment* watch (const juce::String& parameterId, std::function<void (float)> onChange);

    /** Fills a callback slot someone else owns, and empties it when this goes. */
    template <typename Signature>
    void occupy (std::function<Signature>& slot, std::function<Signature> callback)
    {
        slot = std::move (callback);
        leases.push_back (std::make_unique<Lease<Signature>> (slot));
    }

    /** Lets go of everything held now (before the widgets go, for a section
        that rebuilds its bindings). */
    void clear();

private:
    struct Held
    {
        virtual ~Held() = default;
    };

    template <typename Signature>
    struct Lease final : Held
    {
        explicit Lease (std::function<Signature>& s) : slot (s) {}
        ~Lease() override { slot = nullptr; }
        std::function<Signature>& slot;
    };

    const SectionContext& context;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;
    std::vector<std::unique_ptr<Held>> leases;

    JUCE_DECLARE_NON_COPYABLE (Subscriptions)
};

//==============================================================================
/** What a section adds to the web export: the folder, the face description
    and the world object, and the export's sprites and poster patches. */
struct WebDescription
{
    const juce::File& folder;
    juce::DynamicObject& face;
    juce::DynamicObject& world;
    WebExport& web;
    juce::Component& canvas;
};

/** One part of the face (drive, tone, effects, levels, tuner, status, or a
    product's own): it owns its widgets and their bindings, puts the widgets
    on the context's canvas as it is built, and hears from the Console what
    concerns the whole face. Sections are built in the order of the face's
    layers, so that the canvas keeps its children in that order.

    The Console keeps the list. It tells every section, in the list's order,
    the channel shown and each new layout; it routes keys and canvas clicks
    to them in that order until one takes it; it asks each to describe
    itself for the web export in that order. Message thread only. */
class Section
{
public:
    explicit Section (const SectionContext& contextToUse) : context (contextToUse) {}
    virtual ~Section() = default;

    /** Told the channel the face now shows. */
    virtual void channelShown (int /*channel*/) {}
    /** Told each new face layout of the active channel. */
    virtual void layoutChanged (const ChannelLayout& /*layout*/) {}
    /** After the canvas is scaled into a new size of the editor. */
    virtual void canvasResized() {}
    /** One step of the face's 4 Hz timer, after the Console's own steps. */
    virtual void tick() {}
    /** A key without modifiers, before the face's letter shortcuts; true when taken. */
    virtual bool keyPressed (const juce::KeyPress&) { return false; }
    /** A click on the canvas that no control took, at a canvas point: a
        right click before the face's own menus, else a plain click; true when taken. */
    virtual bool canvasClicked (juce::Point<int> /*canvasPoint*/, bool /*rightButton*/) { return false; }
    /** Adds its part to the web export. */
    virtual void describe (WebDescription&) {}

protected:
    const SectionContext& context;

    JUCE_DECLARE_NON_COPYABLE (Section)
};

/** The Console's sections in the order they were added. */
class SectionList
{
public:
    /** Takes a section and returns it, typed. */
    template <typename Kind>
    Kind& add (std::unique_ptr<Kind> section)
    {
        auto& added = *section;
        sections.push_back (std::move (section));
        return added;
    }

    /** The first section of a kind; null when there is none. */
    template <typename Kind>
    Kind* find() const noexcept
    {
        for (auto& section : sections)
            if (auto* found = dynamic_cast<Kind*> (section.get()))
                return found;
        return nullptr;
    }

    void channelShown (int channel);
    void layoutChanged (const ChannelLayout& layout);
    void canvasResized();
    void tick();
    bool keyPressed (const juce::KeyPress& key);
    bool canvasClicked (juce::Point<int> canvasPoint, bool rightButton);
    void describe (WebDescription& description);

    /** Destroys the sections, the last added first. */
    void clear();
    ~SectionList() { clear(); }

private:
    std::vector<std::unique_ptr<Section>> sections;
};

} // namespace tamsvik::face
