/*
 * Assembles one amp product: makeSkin fills the editor's skin, makeProduct wraps it in a Product,
 * and three functions stored there as hooks supply the channel parameter, the parameter defaults
 * and the channel engine. The hooks reach their data through the product's skin and that skin's
 * channel set. Both are held by pointer, so the channel set must outlive the skin, and the skin
 * must outlive the product.
 */
#include "core/SorrelwickProduct.h"
#include "core/Palette.h"

#include "core/AmpProcessor.h"
#include "core/FaceLayout.h"
#include "core/ParameterIds.h"
#include "core/ParameterLayout.h"
#include "core/channels/ChannelEngine.h"
#include "core/folders/ProductFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsvik::sorrelwick
{
namespace
{
const channels::ChannelSet* channelSetOf (const Product& product) noexcept
{
    return product.skin != nullptr ? product.skin->channelSet : nullptr;
}

/** The largest MIDI reference text read; anything bigger is not one. */
constexpr off_t maxMidiTextBytes = 256 * 1024;

/** The art folder may be redirected, so the file is read only when it is a
    regular file of sane size: a FIFO or a device would block the start, a
    huge file would fill memory. Opened without blocking and checked on the
    open descriptor, so the file cannot change kind between check and read. */
juce::String readMidiText (const lanternfell::Skin& skin, const juce::File& factoryRoot)
{
    const auto file = findArtFile (ProductFolders (skin.name, factoryRoot), "midi.txt", skin.artEnvironmentVariable);
    // O_CLOEXEC keeps the descriptor out of programs that the host process may start.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return {};

    juce::MemoryBlock bytes;
    struct stat info {};

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxMidiTextBytes)
    {
        char chunk[4096];

        for (;;)
        {
            const auto got = ::read (fd, chunk, sizeof (chunk));

            // A signal can interrupt the read before any byte arrives; the same read is then
            // repeated.
            if (got < 0 && errno == EINTR)
                continue;

            // The total is checked again for each chunk because the file can grow after fstat. A
            // result of 0 is the end of the file and keeps the text; a read error, or more than
            // 262144 bytes in all, drops everything, so a cut-off text is never returned.
            if (got <= 0 || (off_t) bytes.getSize() + got > maxMidiTextBytes)
            {
                if (got != 0)
                    bytes.reset();

                break;
            }

            bytes.append (chunk, (size_t) got);
        }
    }

    ::close (fd);
    // No bytes give an empty string, and the size limit keeps the cast to int in range.
    return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
}
} // namespace

int gearCount (const channels::ChannelSet& channelSet) noexcept
{
    // Two channels count as one gear, rounded down: 5 channels give 2.
    return (int) channelSet.channels.size() / 2;
}

lanternfell::Skin makeSkin (const channels::ChannelSet& channelSet, const juce::File& factoryRoot)
{
    lanternfell::Skin skin;
    skin.name = "SorrelwickAmp";
    skin.channelSet = &channelSet;
    skin.layout = &FaceLayout::product();
    skin.artEnvironmentVariable = "SORRELWICK_ART_DIR";
    skin.faceColours[0] = palette::faceWhite;
    skin.faceColours[1] = palette::lilac;
    skin.faceColours[2] = palette::paperInk;
    skin.accentColour = palette::warm;
    skin.shadeColour = palette::black.withAlpha (0.7f);
    // readMidiText locates the file by the skin's name and artEnvironmentVariable, so both must be
    // set before this call.
    skin.midiText = readMidiText (skin, factoryRoot);

    skin.views = { "Titan (GPU)", "1993 (CPU)", "Still" };
    skin.gainLabel = "GAIN";
    skin.extraPlaces = true;
    skin.inLabel = "IN";
    skin.outLabel = "OUT";
    skin.flagAfterLabels = false;
    skin.number = 3;
    skin.alternativeExtraPlaces = false;
    skin.trimColours[0] = palette::trimCopper;
    skin.trimColours[1] = palette::trimSilver;
    skin.trimColours[2] = palette::trimSlate;
    skin.proportions[0] = 0.8f;
    skin.proportions[1] = 0.28f;
    skin.lastColour = palette::engravingInk;
    skin.lastFlag = true;

    skin.ringColour = palette::warm;
    skin.inks.ink = palette::engravingInk;
    skin.inks.secondInk = palette::warm;
    skin.inks.lit = palette::litInk;
    skin.inks.highlight = palette::engravingHighlight;
    skin.inks.inkAlpha = 0.75f;
    skin.inks.shadow = palette::captionShadow;
    skin.inks.curveShadow = palette::curveShadow;
    return skin;
}

// The address of skin is stored, so a temporary must not be passed. factoryRoot keeps its empty
// default; a caller wanting another root sets it on the result.
Product makeProduct (const lanternfell::Skin& skin, Product::EditorFactory editorFactory)
{
    Product product;
    product.name = skin.name;
    product.makeEditor = std::move (editorFactory);
    product.addParameters = addChannelParameter;
    product.makeEngine = makeChannelEngine;
    product.skin = &skin;
    product.inputZeroProperty = "zurer_input_zero";
    product.fillDefaults = fillChannelDefaults;
    product.tunerSwitch = true;
    product.kind = Product::guitar;
    product.blendFlag = false;
    product.gearClassMode = 1; // an amp: pedal captures are left out
    product.tunerMinHz = 40.0;
    product.litByGuitarDefault = false;
    product.restoreHook = nullptr;
    product.version = "1.0.0";
    return product;
}

void addChannelParameter (const Product& product, juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    const auto* set = channelSetOf (product);

    if (set == nullptr)
        return;

    juce::StringArray names;

    for (const auto& channel : set->channels)
        names.add (channel.name);

    // Without channels the size minus 1 is -1; the inner jmax lifts the upper limit to 0, so the
    // limits are never reversed. With 4 channels, a defaultChannel of 9 becomes 3.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { set->parameterId, 1 }, "Channel",
                                                              names, juce::jlimit (0, juce::jmax (0, names.size() - 1),
                                                                                   set->defaultChannel)));
}

void fillChannelDefaults (const Product& product, LayoutDefaults& defaults)
{
    const auto* set = channelSetOf (product);
    const auto* channel = set != nullptr ? set->defaultChannelSpec() : nullptr;

    if (channel == nullptr)
        return;

    // deviceId and reverbType are plain pointers, so the text they point to must stay alive until
    // the layout has been built.
    defaults.deviceId = channel->captureId;
    defaults.reverbType = channel->reverbType;
    defaults.delayMix = channel->delayMix;

    // This value and the next two override only when they are set; otherwise the one already in
    // defaults stands.
    if (channel->reverbMix)
        defaults.reverbMix = *channel->reverbMix;

    // set needs no test here, because a non-null channel implies it.
    if (set->boostDb)
        defaults.boostDb = *set->boostDb;

    if (channel->ampBlend)
        defaults.ampBlend = *channel->ampBlend;

    // An id outside this chain is ignored, and of two presets for the same id the later one wins.
    for (const auto& preset : set->parameterPresets)
    {
        // Exactly 0.5 counts as off. comp alone takes the value itself rather than this flag.
        const auto on = preset.value > 0.5f;

        if (preset.id == ids::comp)
            defaults.comp = preset.value;
        else if (preset.id == ids::bassLpfOn)
            defaults.bassLpfOn = on;
        else if (preset.id == ids::compOn)
            defaults.compOn = on;
        else if (preset.id == ids::filterPresent)
            defaults.filterPresent = on;
        else if (preset.id == ids::reverbPresent)
            defaults.reverbPresent = on;
        else if (preset.id == ids::compPresent)
            defaults.compPresent = on;
        else if (preset.id == ids::octavePresent)
            defaults.octavePresent = on;
    }
}

// The result is null when the product has no channel set, so the caller has to test it.
std::unique_ptr<ProductEngine> makeChannelEngine (AmpProcessor& processor)
{
    const auto* set = channelSetOf (processor.getProduct());

    if (set == nullptr)
        return {};

    return std::make_unique<channels::Engine> (processor, *set);
}
} // namespace tamsvik::sorrelwick
