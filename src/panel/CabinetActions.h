#pragma once

#include "capture/block/CaptureExport.h"
#include "panel/FileServices.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane::appkit
{
class SettingsStore;
}

namespace tamsvik::channels
{
class Channels;
}

namespace tamsvik::face
{

/** The playing capture as a file: its name, its bytes in .nam form and a
    clock position in hours (0 when none). No bytes: nothing plays. */
using CaptureExport = core::CaptureExport;

/** "" for no clock position, else "-" + the hour (1 .. 12) + "h" and the
    minutes as two digits when they are not 0. */
juce::String captureClockSuffix (double clockHours);

/** A suggested file name made legal: no separators or control characters, and of a sane length. */
juce::String legalSuggestedName (const juce::String& name);

/** The suggested name of a saved capture: build name without spaces + "-NamA2-" + capture + clock + ".nam". */
juce::String suggestedCaptureName (const juce::String& buildName, const CaptureExport& capture);

/** The suggested name of a saved cabinet file: build name + "-IR-" + the
    stem without a leading track number (cabFileStem) + the file's extension. */
juce::String suggestedCabinetName (const juce::String& buildName, const juce::File& cabinetFile);

/** The folder a setting names when it still exists, else the user's documents. */
juce::File folderOrDocuments (const juce::String& storedPath);

/** The text of the "Not saved" box for a capture that could not be made .nam. */
juce::String notSavedCaptureText (const juce::String& captureName);

/** The text of the "Not added" box for these file names. */
juce::String notAddedText (const juce::StringArray& names);

/** The cabinet actions of the face: choosing, adding by chooser or drop,
    renaming and removing the user's cabinet files, and saving the playing
    capture and cabinet as files of the user's own. Message thread only. */
class CabinetActions
{
public:
    struct Services
    {
        FileChoosers& choosers;
        Trash& trash;
        Dialogs& dialogs;
        quorvane::appkit::SettingsStore& settings;
    };

    CabinetActions (channels::Channels& store, juce::AudioProcessorValueTreeState& parameters, Services services,
                    juce::String buildName);

    /** Run before every action: the face's pending edit batch closes. */
    std::function<void()> closePendingBatch;
    /** The cabinet list changed: the face brings its selector in line. */
    std::function<void()> cabinetsChanged;
    /** The tone knobs are bound again after a cabinet choice. */
    std::function<void()> rebindToneKnobs;
    /** The playing capture, for saveCapture. */
    std::function<CaptureExport()> captureExport;

    void chooseCab (int index);
    void toggleCab();
    void chooseCabsToAdd();
    /** Adds files as a chooser or a drop hands them in; reports what could not be added. */
    void addCabinets (const juce::Array<juce::File>& files);
    void renameCab();
    /** Renames the current user cabinet at once (the prompt's answer). */
    void renameCurrentTo (const juce::String& newName);
    void removeCab();
    /** Moves the current user cabinet to the trash at once (the confirmation's answer). */
    void removeCurrent();
    void saveCab();
    void saveCapture();

    /** Whether a drag of these paths can be dropped as cabinets. */
    static bool acceptsDrag (const juce::StringArray& paths, bool drawnCabinets);

    /** The cabinet file in use, or -1. */
    int currentUserCabinet();
    /** The cabinet file in use when it is one of the user's own (past the factory ones), or -1. */
    int currentOwnCabinet();

private:
    void closeBatch();
    void changed();

    channels::Channels& channels;
    juce::AudioProcessorValueTreeState& parameters;
    Services services;
    juce::String buildName;
    JUCE_DECLARE_WEAK_REFERENCEABLE (CabinetActions)
};

} // namespace tamsvik::face
