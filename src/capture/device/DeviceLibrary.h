#pragma once

#include "files/FileKinds.h"

#include "capture/rig/RigPackage.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tamsvik::device
{

/** The catalogue of captured devices that the capture block can select: rig packages
    (".tamsvikrig.zip" archives and folders holding a "rig.json") and loose model files
    (".nam", ".trov") from the product's factory folder and the user's "Devices" folder,
    freed of unusable and duplicate entries and put into display order. */
class DeviceLibrary
{
public:
    /** The channel store's view of a capture control: numeric (steps > 0) or with named
        positions. */
    struct Control
    {
        std::string name;
        int steps = 0;
        juce::String defaultLabel;
        juce::String secondDefaultLabel;
        std::vector<juce::String> labels;
        /** The values of the control's captured positions (those a model file of the stage
            was captured at), in the control's order: a value that is a plain number gives
            that number, any other its position index; empty for a control without capture
            data. */
        std::vector<double> captures;
        /** The rig's operating control: the gain knob moves it. */
        bool operatingPoint = false;
    };

    /** The channel store's view of a switch; kind 1 is not a channel switch. */
    struct Selector
    {
        std::string name;
        int kind = 0;
        std::vector<std::string> labels;

        /** Whether a channel's "Select" parameter sets it. */
        bool isChannelSwitch() const noexcept { return kind != 1 && labels.size() >= 2; }
    };

    /** One stage of the rig as the channel store sees it; kind 0 is a capture stage. */
    struct Stage
    {
        int kind = 0;
        std::vector<Control> controls;
        std::vector<Selector> selectors;
    };

    /** One device. */
    struct Pack
    {
        juce::String name;        // display name
        juce::String alias;       // second name
        juce::File file;          // the archive, the rig folder or the model file
        bool isZip = false;
        bool isLooseModel = false;
        bool isFactory = false;
        int toneClass = 0;        // clean 0, edge 1, crunch 2, high-gain 3, modern 4
        int gearClass = 2;        // pedal 0, preamp or amp 1, none 2, other 3
        juce::String rigId;
        juce::String familyId;
        juce::StringArray groups; // folders below the user's "Devices" folder
        juce::int64 modified = 0; // milliseconds since 1970, rigs only
        quorvane::rigplayer::RigPackage rig;

        /** The title of the display group the device is listed under (a family of rigs, or
            the device alone in a folder) and the device's label inside it. */
        juce::String groupTitle;
        juce::String label;

        /** What channels match their capture id against: the rig id, or a loose model's file
            name without extension. */
        juce::String key;

        /** The rig's stages as the channel store reads them (see stagesOf). */
        std::vector<Stage> stages;

        const juce::String& displayName() const noexcept { return name.isNotEmpty() ? name : alias; }
    };

    /** Keeps every gear class. */
    static constexpr int keepAll = 2;

    /** Scans the factory folder (only the names in the set list, no sub-folders) and the
        user's devices folder (eight levels of sub-folders). mode is the gear class to keep
        besides devices of no class, or keepAll. */
    DeviceLibrary (int mode, const juce::File& factory, const juce::File& userDevices, const juce::StringArray& setList);

    DeviceLibrary() = default;

    const std::vector<Pack>& packs() const noexcept { return entries; }
    int size() const noexcept { return (int) entries.size(); }

private:
    void addRigPack (const juce::File& child, bool isPackageFile, bool isFactory, const juce::StringArray& groups);
    void addLooseModel (const juce::File& child, bool isFactory, const juce::StringArray& groups);
    void scanFolder (const juce::File& folder, bool isFactory, const juce::StringArray& groups, int depth,
                     const juce::StringArray* setList);

    std::vector<Pack> entries;
};

/** The channel store's view of a rig's stages: per stage its kind; a capture stage's gain and
    generic controls become controls (steps = sweep, default label as the rig gives it,
    named positions = values unless the control is numeric, captured positions from the
    model files), its channel, boost and topology controls become switches (topology of
    kind 1, not a channel switch). */
std::vector<DeviceLibrary::Stage> stagesOf (const quorvane::rigplayer::RigPackage& rig);

/** The controls behind a device's tone knobs, in knob order: those of its first capture
    stage, at most six. Without the operating control when asked, since the gain knob
    already moves that one. */
std::vector<DeviceLibrary::Control> knobControlsOf (const std::vector<DeviceLibrary::Stage>& stages,
                                                    bool withoutOperatingPoint);

/** The largest rig.json read. */
constexpr juce::int64 maxRigJsonBytes = (juce::int64) tamsvik::files::maxBytesOf (tamsvik::files::FileKind::rigJson);

/** The largest model file or package entry read. */
constexpr juce::int64 maxEntryBytes = (juce::int64) tamsvik::files::maxBytesOf (tamsvik::files::FileKind::captureModel);

/** True for a relative name of a file inside a package: not empty, no root, drive or
    ".." part. */
bool isSafeEntryName (const juce::String& entryName);

/** The bytes of one file of a device: a loose model's own file; in an archive the entry of
    that name (case ignored); in a rig folder the file of that name inside the folder. Names
    that could leave the package, files that resolve outside it and anything larger than
    maxBytes give an empty block, as does anything missing or unreadable. */
juce::MemoryBlock readPackageEntry (const DeviceLibrary::Pack& pack, const juce::String& entryName,
                                    juce::int64 maxBytes = maxEntryBytes);

/** "a2" before "a10", case ignored. */
int compareNatural (const juce::String& a, const juce::String& b);

} // namespace tamsvik::device
