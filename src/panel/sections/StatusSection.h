#pragma once

#include "appkit/VersionBadge.h"
#include "face/Emblem.h"
#include "face/Legend.h"
#include "panel/Section.h"

#include <memory>

namespace tamsvik::channels
{
class Presets;
}

namespace tamsvik::face
{

/** The face's status corner: the emblem, the version and its newer-release
    mark, the CPU and MEM figures, the preset caption, and the version badge
    behind the about panel. Its figures follow the face's 4 Hz timer, which
    calls the three refreshes in its own order. */
class StatusSection final : public Section
{
public:
    /** The presets are null for a product without channels. */
    StatusSection (const SectionContext& context, channels::Presets* presets);

    /** The version's mark of a newer release. */
    void refreshVersion();
    /** The preset's name and its changed mark. */
    void refreshPreset();
    /** The CPU figure and its colour on each step, the MEM figure on every fourth. */
    void refreshLoad();

    /** The MEM figure in MiB: the process's resident set in the stand-alone program, else 0. */
    double memoryFigure() const;
    /** The colour the captions are written in. */
    juce::Colour captionInk() const;

    void describe (WebDescription& description) override;

    Emblem& getEmblem() noexcept { return emblem; }
    Legend& getVersionLegend() noexcept { return versionLegend; }
    Legend& getPresetLegend() noexcept { return presetLegend; }
    Legend& getLoadLegend() noexcept { return loadLegend; }
    Legend& getMemLegend() noexcept { return spareLegend; }
    quorvane::appkit::VersionBadge& getBadge() noexcept { return *badge; }

private:
    bool isStandalone() const noexcept;
    juce::Colour loadColour (double percent) const;
    void placeEmblem();

    channels::Presets* presets;
    Emblem emblem;
    Legend versionLegend, loadLegend, spareLegend, presetLegend;
    std::unique_ptr<quorvane::appkit::VersionBadge> badge;
    int ticks = 0;
    bool versionLit = false;
};

} // namespace tamsvik::face
