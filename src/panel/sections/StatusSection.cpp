/*
 * Fills the status corner with the emblem, version, CPU, memory and preset captions, and owns the
 * version badge. The constructor sets styles, places and first texts, while the load figures and
 * the marks wait for the first refresh calls. Each refresh polls the surface or the presets and
 * writes the result into its legend. The presets pointer may be null, and memory is measured only
 * in the stand-alone program.
 */
#include "panel/sections/StatusSection.h"

#include "appkit/UpdateChecker.h"
#include "core/identity/ProductIdentity.h"
#include "core/presets/Presets.h"
#include "face/LabelFont.h"
#include "panel/web/WebExport.h"

#include <cmath>
#include <unistd.h>

namespace tamsvik::face
{

StatusSection::StatusSection (const SectionContext& contextToUse, channels::Presets* presetsToUse)
    : Section (contextToUse),
      presets (presetsToUse),
      versionLegend (contextToUse.look.legendHeight),
      loadLegend (contextToUse.look.legendHeight),
      spareLegend (contextToUse.look.legendHeight),
      presetLegend (contextToUse.look.legendHeight)
{
    const auto& look = context.look;
    const auto& places = context.places;
    auto& canvas = context.canvas;

    emblem.glow.stiffness = 220.0f;
    emblem.glow.damping = 30.0f;
    emblem.innerHaloRadius = 1.5f;
    emblem.outerHaloRadius = 4.0f;
    emblem.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    const auto& logo = look.logoText;
    // The logo text goes into the memory block as raw UTF-8 bytes, which the block copies; the
    // byte count leaves out the terminating zero.
    badge = std::make_unique<quorvane::appkit::VersionBadge> (
        context.surface.getUpdateChecker(),
        aboutTheProduct (context.surface.getProduct(), juce::MemoryBlock (logo.toRawUTF8(), logo.getNumBytesAsUTF8()),
                         isStandalone()),
        context.surface.formatName());

    const auto ink = captionInk();

    for (auto* legend : { &versionLegend, &loadLegend, &spareLegend, &presetLegend })
    {
        legend->titleColour = look.secondColour;
        legend->highlightColour = look.fourthColour;
        legend->shadowColour = look.sixthColour;
        legend->valueColour = ink;
    }

    placeEmblem();
    badge->setTitleTypeface (labelTypeface());

    // A figure wider than its plate ("MEM 1023 MB") is squeezed into it, never cut.
    for (auto* legend : { &loadLegend, &spareLegend })
        legend->scaleToFit = true;

    canvas.addAndMakeVisible (versionLegend);
    // Without this the leading "v" would be shown as a capital.
    versionLegend.upperCase = false;
    versionLegend.setTexts ({}, "v" + context.surface.versionText());
    place (versionLegend, places.versionRect);

    canvas.addAndMakeVisible (loadLegend);
    place (loadLegend, places.loadRect);

    // Starts hidden, unlike the CPU caption, because only refreshLoad knows whether there is a
    // memory figure to show.
    canvas.addChildComponent (spareLegend);
    place (spareLegend, places.spareRect);

    canvas.addAndMakeVisible (presetLegend);

    // A skin that names presets gets the word as title and the current name as value, empty
    // without a preset store. Any other skin shows just the word, written as the value and so in
    // the caption ink.
    if (places.presetNamed)
        presetLegend.setTexts ("PRESET", presets != nullptr ? presets->currentName() : juce::String());
    else
        presetLegend.setTexts ({}, "PRESET");

    place (presetLegend, places.presetRect);
}

void StatusSection::placeEmblem()
{
    const auto& places = context.places;
    const auto& look = context.look;
    context.canvas.addAndMakeVisible (emblem);

    // Without an outline the emblem gets no bounds or hit shape here, though its colours are still
    // set below.
    if (! places.emblemOutline.empty())
    {
        juce::Path outline;
        outline.startNewSubPath (places.emblemOutline.front());

        for (size_t i = 1; i < places.emblemOutline.size(); ++i)
            outline.lineTo (places.emblemOutline[i]);

        outline.closeSubPath();
        const auto b = outline.getBounds();
        // Six pixels are added on every side: an outline of 40 by 30 at (10, 10) gives bounds of
        // 52 by 42 at (4, 4). The result is then rounded outwards to whole pixels, so no part of
        // the outline is cut.
        const juce::Rectangle<float> grown (b.getX() - 6.0f, b.getY() - 6.0f, juce::jmax (0.0f, b.getWidth() + 12.0f),
                                            juce::jmax (0.0f, b.getHeight() + 12.0f));
        emblem.setBounds (grown.getSmallestIntegerContainer());
        // The hit shape and the badge rectangle stay in the canvas's coordinates; they are not
        // shifted to the emblem's own origin.
        emblem.hitShape = outline;
        emblem.badgeRect = isPresent (places.emblemRect) ? places.emblemRect : b;
    }

    // A transparent light means that the skin sets none, and then both halos keep the emblem's own
    // colours too, whatever the skin holds for them.
    if (! look.emblemLight.isTransparent())
    {
        emblem.light = look.emblemLight;
        emblem.innerHalo = look.emblemInnerHalo;
        emblem.outerHalo = look.emblemOuterHalo;
    }

    // Called last, once the shape and the colours are in place, so that the emblem takes up the
    // final style.
    emblem.styleChanged();
}

bool StatusSection::isStandalone() const noexcept
{
    return context.surface.getWrapperType() == juce::AudioProcessor::wrapperType_Standalone;
}

juce::Colour StatusSection::captionInk() const
{
    const auto& places = context.places;
    const auto& look = context.look;

    // The first ink that is not transparent wins, value before title, and is used with its own
    // alpha. Only the fallback to the text colour has its alpha raised to at least 0.85.
    if (! places.valueInk.isTransparent())
        return places.valueInk;
    if (! places.titleInk.isTransparent())
        return places.titleInk;

    return look.textColour.withAlpha (juce::jmax (look.textAlpha, 0.85f));
}

//==============================================================================
void StatusSection::refreshVersion()
{
    const auto& surface = context.surface;
    const auto latest = surface.recordedLatestVersion();
    // An empty latest version means that none is recorded and counts as not newer. versionLit
    // remembers the last answer, so the legend is repainted only when the answer changes.
    const bool newer = latest.isNotEmpty() && quorvane::appkit::UpdateChecker::isNewer (surface.versionText(), latest);

    if (newer != versionLit)
    {
        versionLit = newer;
        versionLegend.setMarked (newer);
        versionLegend.repaint();
    }
}

void StatusSection::refreshPreset()
{
    if (presets == nullptr)
        return;

    // The changed mark is updated on every skin, the name only where the caption carries it.
    presetLegend.setMarked (presets->isChanged());

    if (context.places.presetNamed)
        presetLegend.setTexts ("PRESET", presets->currentName());
}

juce::Colour StatusSection::loadColour (double percent) const
{
    const auto& look = context.look;

    // Both limits are exclusive: exactly 80 percent still gives the warning colour, and exactly 50
    // the normal one.
    if (percent > 80.0)
        return look.loadAlarmColour;

    if (percent > 50.0)
        return look.loadWarningColour.isTransparent() ? captionInk().interpolatedWith (look.loadAlarmColour, 0.5f)
                                                      : look.loadWarningColour;

    const auto normal = captionInk();
    return normal.withAlpha (juce::jmax (normal.getFloatAlpha(), 0.85f));
}

void StatusSection::refreshLoad()
{
    const auto load = (double) context.surface.meters().loadPercent.load (std::memory_order_relaxed);
    // An infinite or NaN load is shown as 0, because such a value cannot be rounded to a whole
    // number.
    const auto percent = std::isfinite (load) ? load : 0.0;
    const auto colour = loadColour (percent);

    // The colour is compared first, so that a steady load causes no extra repaint on each timer
    // step.
    if (colour != loadLegend.valueColour)
    {
        loadLegend.valueColour = colour;
        loadLegend.repaint();
    }

    loadLegend.setTexts ("CPU", juce::String (juce::roundToInt (percent)) + "%");

    // The counter starts at 0, so memory is read on the first call and then on the fifth, the
    // ninth and so on. This spares the file read on the steps between.
    if (ticks++ % 4 != 0)
        return;

    const auto mem = memoryFigure();
    // Zero stands for no figure and hides the caption.
    spareLegend.setVisible (mem > 0.0);

    // The switch to GB comes at 1000, but the division is by 1024: 812.4 reads "812 MB", 1000
    // reads "1.0 GB" and 1536 reads "1.5 GB".
    if (mem > 0.0)
        spareLegend.setTexts ("MEM", mem < 1000.0 ? juce::String (juce::roundToInt (mem)) + " MB"
                                                  : juce::String (mem / 1024.0, 1) + " GB");
}

double StatusSection::memoryFigure() const
{
    // As a plug-in the section runs in the host's process, whose memory would say little about the
    // product.
    if (! isStandalone())
        return 0.0;

    // The resident set: the second field of /proc/self/statm, in pages.
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), " \n", {});

    // A file that cannot be read gives an empty text and so no fields, which ends here as 0.
    if (fields.size() < 2)
        return 0.0;

    const auto pages = fields[1].getLargeIntValue();
    const auto pageSize = (juce::int64) sysconf (_SC_PAGESIZE);
    // The product is formed in 64 bits before it becomes a double. With pages of 4096 bytes, 51200
    // pages are 209715200 bytes, or 200 MiB.
    return (double) (pages * pageSize) / (1024.0 * 1024.0);
}

//==============================================================================
void StatusSection::describe (WebDescription& description)
{
    auto& web = description.web;
    web.addPatch ("version", &versionLegend, description.canvas);
    web.addPatch ("preset", &presetLegend, description.canvas);
    web.addPatch ("load", &loadLegend, description.canvas);
    web.addPatch ("memory", &spareLegend, description.canvas);
}

} // namespace tamsvik::face
