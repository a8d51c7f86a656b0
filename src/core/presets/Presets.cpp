/*
 * Saves, loads, renames and compares user presets, each an XML file in one folder. The channel set
 * node holds two marks, the current preset's name and a hash of its sound, and a preset counts as
 * changed when a fresh hash differs from the stored one. Saving sets the marks before the state is
 * built, loading sets them after the new state is live. Loading, saving and renaming clear the
 * last problem first and fill it where they can explain a failure.
 */
#include "core/presets/Presets.h"

#include "core/ParameterIds.h"
#include "core/state/StateBytes.h"
#include "files/JuceFileReading.h"

namespace tamsvik::channels
{
namespace
{
const juce::Identifier presetProperty ("preset"), presetSoundProperty ("presetSound"), productProperty ("product"),
    chainProperty ("chain");

// Writes to a temporary file and swaps it in only when complete, so a failed write leaves an
// existing preset as it was.
bool writeTextAtomically (const juce::File& file, const juce::String& text)
{
    juce::TemporaryFile temporary (file);

    {
        // The inner block closes the stream before the swap; Windows does not replace a file that
        // is still open for writing.
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.writeText (text, false, false, "\r\n"))
            return false;

        // Buffered bytes reach the disk here, so a write error such as a full disk shows in the
        // status below.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

juce::ValueTree stateTreeFromXml (const juce::String& text)
{
    // A preset file starts with the XML declaration; the rest must be a plain tree.
    auto body = text.trimStart();

    // With no closing "?>" the body becomes empty and is refused below.
    if (body.startsWith ("<?xml"))
        body = body.fromFirstOccurrenceOf ("?>", false, false);

    const StateBytes::Limits limits;

    // This check must come before the parse: JUCE's reader recurses with each nested element and
    // can loop for a long time on a malformed tag.
    if (body.isEmpty() || ! StateBytes::isPlainTreeText (body.toUTF8(), limits))
        return {};

    const auto xml = juce::parseXML (body);

    if (xml == nullptr || ! StateBytes::hasSaneBinaryValues (*xml, limits))
        return {};

    try
    {
        return juce::ValueTree::fromXml (*xml);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

Presets::Presets (ChannelHost& ch, PresetHost& ph, Channels& store) : channelHost (ch), presetHost (ph), channels (store)
{
}

juce::File Presets::folder() const
{
    const auto presets = channelHost.productFolders().userProductFolder().getChildFile ("Presets");

    if (! presets.isDirectory())
        presets.createDirectory();

    return presets;
}

Presets::Extension Presets::extension() const
{
    const auto name = presetHost.productName();
    return { name, "." + name.toLowerCase() };
}

juce::File Presets::fileFor (const juce::String& name) const
{
    const auto presets = folder();
    const auto file = presets.getChildFile (juce::File::createLegalFileName (name) + extension().extension);

    // The legal name holds no separator, but a preset name comes from outside: check the result.
    return file.getParentDirectory() == presets ? file : juce::File();
}

bool Presets::exists (const juce::String& name) const
{
    // An empty name would give a file named by the extension alone, so the name is tested as well
    // as the file.
    const auto file = fileFor (name);
    return name.isNotEmpty() && file != juce::File() && file.existsAsFile();
}

juce::StringArray Presets::list() const
{
    juce::StringArray names;

    for (const auto& file : folder().findChildFiles (juce::File::findFiles, false, "*" + extension().extension))
        if (! file.getFileName().startsWithChar ('.'))
            names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

juce::String Presets::currentName() const
{
    return channels.setNode().getProperty (presetProperty).toString();
}

void Presets::setValueProperty (juce::ValueTree& tree, const juce::String& parameterId, const juce::var& value)
{
    auto child = tree.getChildWithProperty ("id", parameterId);

    if (child.isValid())
        child.setProperty ("value", value, nullptr);
}

// Hashes a copy of the live state in which the input trim and two preamp settings have fixed
// values, so changing those never marks a preset as changed. The channel parameter and channel
// subtree give way to the sound tree. The hash covers the XML text: another fixed value or child
// order here would make marks already stored stop matching.
juce::String Presets::soundOf() const
{
    auto copy = channelHost.parameterState().copyState();
    setValueProperty (copy, ids::inTrim, 0);
    setValueProperty (copy, ids::preampSmooth, 1);
    setValueProperty (copy, ids::preampDevice, 0);

    if (const auto zero = presetHost.inputZeroProperty(); zero.isNotEmpty())
        copy.removeProperty (zero, nullptr);

    const auto& set = channels.getChannelSet();
    copy.removeChild (copy.getChildWithProperty ("id", juce::String (set.parameterId)), nullptr);
    copy.removeChild (copy.getChildWithName (set.treeType), nullptr);
    copy.appendChild (channels.soundTree(), nullptr);

    return juce::String::toHexString (copy.toXmlString().hashCode64());
}

bool Presets::isChanged() const
{
    return currentName().isNotEmpty() && channels.setNode().getProperty (presetSoundProperty).toString() != soundOf();
}

void Presets::setPresetProperties (const juce::var& name, const juce::var& sound)
{
    auto node = channels.setNode();

    if (! node.isValid())
        return;

    const ScopedChangeBatch batch (channelHost);

    if (node.getProperty (presetProperty) != name)
        node.setProperty (presetProperty, name, nullptr);

    if (node.getProperty (presetSoundProperty) != sound)
        node.setProperty (presetSoundProperty, sound, nullptr);
}

// The hash comes from the live state at this moment, so call this after the state has changed. An
// empty name clears both marks.
void Presets::markCurrent (const juce::String& name)
{
    if (channels.setNode().isValid())
        setPresetProperties (name, name.isEmpty() ? juce::String() : soundOf());
}

// A name that survives the file-name rule unaltered passes even if its file exists, so saving
// under the same name overwrites. "A/B" becomes "AB" and is refused when "AB" exists, unless that
// is the current preset's file.
juce::String Presets::nameProblem (const juce::String& name) const
{
    const auto file = fileFor (name);
    const auto stem = juce::File::createLegalFileName (name);
    const auto quoted = "\"" + name + "\"";

    if (file == juce::File() || stem.isEmpty())
        return quoted + " leaves no file name once the characters that a file name cannot hold are taken out. Choose another name.";

    if (stem.startsWithChar ('.'))
        return quoted + " would be saved as the hidden file \"" + file.getFileName()
               + "\", which the preset menu does not list. Choose a name that starts with a letter or a digit.";

    // The file-name rule drops characters, so two names can share a file; the
    // current preset's own file may be written again.
    if (file.exists() && stem != name && file != fileFor (currentName()))
        return quoted + " would be saved as \"" + stem + "\", which would replace the preset \"" + stem
               + "\". Choose another name.";

    return {};
}

bool Presets::save (const juce::String& name)
{
    lastProblem.clear();
    const auto file = fileFor (name);
    auto node = channels.setNode();

    if (name.isEmpty() || ! node.isValid())
        return false;

    if ((lastProblem = nameProblem (name)).isNotEmpty())
        return false;

    // The marks go into the saved file; a failed write takes them back.
    const auto previousName = node.getProperty (presetProperty);
    const auto previousSound = node.getProperty (presetSoundProperty);
    markCurrent (name);

    const auto tree = presetHost.presetState();
    const auto xml = tree.createXml();

    if (xml != nullptr && writeTextAtomically (file, xml->toString()))
        return true;

    // Puts back the earlier name and hash, so the live state does not claim a preset that was not
    // written.
    setPresetProperties (previousName, previousSound);
    return false;
}

bool Presets::load (const juce::String& name)
{
    lastProblem.clear();
    const auto file = fileFor (name);

    if (name.isEmpty() || file == juce::File())
        return false;

    // A preset folder may hold anything unpacked from an archive: a link to a
    // device, a FIFO or a huge file is refused before it is opened.
    const auto read = files::readFile (file, files::FileKind::preset);

    if (! read.ok())
    {
        lastProblem = files::refusalMessage (file, read.refusal, files::FileKind::preset);
        return false;
    }

    auto tree = stateTreeFromXml (files::textOf (read));
    auto& state = channelHost.parameterState();

    if (! tree.isValid() || ! tree.hasType (state.state.getType()))
    {
        lastProblem = "This is no preset at all, or it is damaged.";
        return false;
    }

    // A preset without this property reads as not bass, so a bass product refuses it.
    if ((tree.getProperty (chainProperty).toString() == "bass") != channelHost.isBassProduct())
    {
        lastProblem = "This preset is another amp's.";
        return false;
    }

    // These tags describe the file and have served their purpose in the check above; they do not
    // enter the live state.
    tree.removeProperty (productProperty, nullptr);
    tree.removeProperty (chainProperty, nullptr);
    presetHost.prepareLoadedState (tree);

    // The live input trim and smoothing replace the preset's values, so loading keeps the user's
    // own. This must come before the tree is made current.
    setValueProperty (tree, ids::inTrim, realValue (state, ids::inTrim, 0.0f));
    setValueProperty (tree, ids::preampSmooth, realValue (state, ids::preampSmooth, 1.0f));

    presetHost.loadAsCurrent (tree, "Load " + name);
    // Marking follows the load because the hash is read from the live state. It also replaces a
    // name mark in the file that a rename has left outdated.
    markCurrent (name);
    return true;
}

bool Presets::renameCurrent (const juce::String& newName)
{
    lastProblem.clear();
    const auto current = currentName();

    if (newName.isEmpty() || newName == current || ! exists (current))
        return false;

    // Two labels can share one file: "A/B" and "AB" both lead to "AB". Then nothing is moved and
    // only the label changes.
    const auto from = fileFor (current);
    const auto to = fileFor (newName);

    if ((lastProblem = nameProblem (newName)).isNotEmpty())
        return false;

    // Must come before the move, since JUCE's moveFileTo deletes an existing target.
    if (to != from && to.exists())
    {
        lastProblem = "\"" + newName + "\" is another preset's name. Choose another name.";
        return false;
    }

    if (to != from && ! from.moveFileTo (to))
        return false;

    // The sound mark stays as it is, so unsaved changes still show after a rename.
    auto node = channels.setNode();
    const ScopedChangeBatch batch (channelHost);
    node.setProperty (presetProperty, newName, nullptr);
    return true;
}

} // namespace tamsvik::channels
