/*
 * Lets the tests run cabinet actions on real files in temporary folders, with choosers, trash and
 * dialogs that record their calls instead of opening anything. The fixture writes its files, has
 * the store read them, and counts the callbacks that close a batch or report a change. A chooser
 * request is held until the test calls the stored answer, so one request can be answered several
 * times.
 */
#pragma once

#include "MenuFixture.h"

#include "core/ChannelFixture.h"
#include "core/cabinets/UserIrFiles.h"
#include "core/channels/Channels.h"
#include "core/settings/SettingsStore.h"
#include "panel/CabinetActions.h"

namespace tamsvik::test
{

/** Keeps each chooser's request; the test answers it. */
class FakeChoosers : public face::FileChoosers
{
public:
    void chooseFilesToOpen (const juce::String& title, const juce::File& folder, const juce::String& wildcards,
                            std::function<void (const juce::Array<juce::File>&)> chosen) override
    {
        titles.add (title);
        suggested.add (folder);
        // Open and save requests add to the same lists, so an index counts requests of both kinds
        // in order.
        patterns.add (wildcards);
        // Just the latest callback is kept: a new open request replaces the one before it.
        openAnswer = std::move (chosen);
    }

    void chooseFileToSave (const juce::String& title, const juce::File& suggestion, const juce::String& wildcards,
                           std::function<void (const juce::File&)> chosen) override
    {
        titles.add (title);
        suggested.add (suggestion);
        patterns.add (wildcards);
        saveAnswer = std::move (chosen);
    }

    juce::StringArray titles, patterns;
    juce::Array<juce::File> suggested;
    std::function<void (const juce::Array<juce::File>&)> openAnswer;
    std::function<void (const juce::File&)> saveAnswer;
};

/** A trash that moves into a folder of the test's, or fails. */
class FakeTrash : public face::Trash
{
public:
    bool moveToTrash (const juce::File& file) override
    {
        // The call is noted before works is looked at, so a failing trash still shows that it was
        // asked.
        trashed.add (file);
        return works && file.moveFileTo (bin.get().getChildFile (file.getFileName()));
    }

    bool works = true;
    juce::Array<juce::File> trashed;
    TemporaryFolder bin;
};

inline channels::ChannelSet fileCabinetSet()
{
    auto set = channels::sorrelwickChannels();
    // With drawn cabinets off, the set works with cabinet files, which the actions need.
    set.drawnCabinets = false;
    return set;
}

/** The cabinet actions over a channel store whose cabinets are files: two
    factory files in a "Group" folder and two of the user's. */
struct CabinetActionsFixture : ::testing::Test
{
    CabinetActionsFixture()
    {
        const auto factory = host.folders.factoryFolder();
        writeIr (factory.getChildFile ("IRs/Group/02-blue.wav"), "blue");
        writeIr (factory.getChildFile ("IRs/Group/01-Red-Giant.wav"), "red");
        factory.getChildFile ("sets").createDirectory();
        // The list names the factory files by paths relative to the factory folder.
        factory.getChildFile ("sets/SorrelwickAmp.txt").replaceWithText ("IRs/Group/02-blue.wav\nIRs/Group/01-Red-Giant.wav\n");
        writeIr (user.getChildFile ("amp.wav"), "amp");
        writeIr (user.getChildFile ("07_Boxy.wav"), "boxy");
        // The store was built before this body ran, when the files did not exist yet, so it has to
        // read the folders again.
        store.refreshCabFiles();

        actions.closePendingBatch = [this] { ++closes; };
        actions.cabinetsChanged = [this] { ++changes; };
    }

    void writeIrAt (const juce::String& name) { writeIr (elsewhere.get().getChildFile (name), name); }

    // Gives the file's present place in the store, or -1. Adding, renaming or removing can shift
    // places, so look the index up again afterwards.
    int indexOf (const juce::String& fileName)
    {
        for (int i = 0; i < store.cabFiles().size(); ++i)
            if (store.cabFiles()[i].getFileName() == fileName)
                return i;
        return -1;
    }

    // Members are built in this order and destroyed in reverse. The set comes before the host and
    // store that take it, and the actions come last because they refer to nearly everything above.
    const channels::ChannelSet set = fileCabinetSet();
    FakeChannelHost host { set };
    juce::File user = userIrFolder (host.folders);
    channels::Channels store { host, set };
    TemporaryFolder settingsRoot, elsewhere;
    quorvane::appkit::SettingsStore settings { "SorrelwickAmp", settingsRoot.get() };
    FakeChoosers choosers;
    FakeTrash trash;
    RecordingDialogs dialogs;
    face::CabinetActions actions { store, host.state, { choosers, trash, dialogs, settings }, "SorrelwickAmp" };
    int closes = 0, changes = 0;
};

} // namespace tamsvik::test
