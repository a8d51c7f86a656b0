// The processor's cabinet choice on the message thread: the cabinet source of
// the live state, user files, described cabinets rendered on the cabinet pool,
// the migrations of older trees and the missing-file note.
#include "core/AmpProcessor.h"

#include "cabinet/FactoryCabinets.h"
#include "cabinet/cabir/CabCatalog.h"
#include "cabinet/cabir/CabDescription.h"
#include "cabinet/cabir/synth/PairRenderer.h"
#include "cabinet/ir/IrReader.h"
#include "cabinet/ir/RenderedIrWriter.h"
#include "core/Choices.h"
#include "core/FactoryIrs.h"
#include "core/ParameterIds.h"
#include "core/cabinets/UserIrFiles.h"
#include "core/state/StateIds.h"

#include <map>
#include <mutex>

namespace tamsvik
{
namespace
{
using Token = std::weak_ptr<AmpProcessor*>;

// Visits the parent before its children, and a state tree nested inside another state gets its own
// call. ValueTree is a handle to shared data, so although fn takes its argument by value, what it
// sets lands in the caller's tree.
template <typename Fn>
void forEachStateTree (juce::ValueTree tree, Fn&& fn)
{
    if (! tree.isValid())
        return;

    if (tree.hasType (stateIds::state))
        fn (tree);

    for (auto child : tree)
        forEachStateTree (child, fn);
}

// Returns an invalid tree when no child carries the id, so callers test isValid() before they read
// or write.
juce::ValueTree parameterChild (juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty ("id", id);
}

/** Reads a whole file of at most 8 MiB that decodes as an impulse response. */
bool readImpulseResponseFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    // The size is checked before reading, so an oversized file is turned away without being loaded
    // into memory.
    if (! file.existsAsFile() || file.getSize() > (juce::int64) EmbeddedIrStore::maxFileBytes)
        return false;

    // Comparing the sizes again rejects a file that was cut short or changed length while it was
    // being read.
    if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() != file.getSize())
        return false;

    return decodeIrFile (bytes.getData(), bytes.getSize()) != nullptr;
}

/** Renders of described cabinets, one per text for the life of the process. */
struct DrawnCache
{
    std::mutex lock;
    std::map<juce::String, AmpProcessor::RenderResult> renders;

    static DrawnCache& get()
    {
        static DrawnCache cache;
        return cache;
    }

    // Returns a copy that shares the rendered bytes, so the lock covers just the lookup. A text
    // not yet rendered gives a result whose bytes are null.
    AmpProcessor::RenderResult find (const juce::String& text)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = renders.find (text);
        return found != renders.end() ? found->second : AmpProcessor::RenderResult {};
    }

    // emplace keeps the entry already there: if two jobs render the same text at once, the second
    // result is not stored.
    void store (const juce::String& text, const AmpProcessor::RenderResult& result)
    {
        const std::lock_guard<std::mutex> guard (lock);
        renders.emplace (text, result);
    }
};

// Falls back to the state's box when the written description yields no full cabinet name.
juce::String nameOf (const cabir::State& state)
{
    const auto text = CabDescription::write (state);
    const auto full = face::fullCabinetName (text);
    return juce::String (full.empty() ? state.box : face::shortCabinetName (full));
}
} // namespace

//==============================================================================
CabSource AmpProcessor::cabSource() const
{
    // The first match decides: a user key in the tree, then an engine that draws its cabinets,
    // then the factory row. A user key whose bytes are not in the store ends the search as missing
    // instead of falling through to the factory cabinet.
    CabSource source;
    const auto& tree = parameters.state;

    // Rounds before clamping, so a raw value of 2.6 becomes row 3 and one past the end becomes the
    // last row.
    if (const auto* raw = parameters.getRawParameterValue (ids::cabIr))
        source.factoryIndex = juce::jlimit (0, choices::cabinets.size() - 1, juce::roundToInt (raw->load()));

    if (const auto userKey = tree.getProperty (stateIds::cabIrUser).toString(); userKey.isNotEmpty())
    {
        if (const auto* stored = embeddedIrs.find (userKey))
        {
            source.stored = stored;
            source.key = userKey;
            source.name = tree.getProperty (stateIds::cabIrName).toString();
            source.from = tree.getProperty (stateIds::cabIrFrom).toString();
        }
        else
        {
            // key stays empty here, just as for an unloaded factory file; ensureFactoryIr
            // therefore reads the tree's own property to tell the two apart.
            const auto name = tree.getProperty (stateIds::cabIrName).toString();
            source.missing = name.isNotEmpty() ? name : userKey;
        }

        return source;
    }

    // With such an engine and no user key, the factory file is not looked up, so nothing is
    // reported missing.
    if (engine != nullptr && engine->drawsCabinets())
        return source;

    if (factoryIrFits (*product, source.factoryIndex))
    {
        const auto ir = factoryIr (*product, source.factoryIndex);

        // A row that is not available leaves missing empty; the file name is reported for an
        // available row whose bytes are absent.
        if (ir.available && ir.bytes == nullptr)
            source.missing = factoryIrRows[(size_t) source.factoryIndex].file;
    }

    return source;
}

void AmpProcessor::ensureFactoryIr()
{
    // Starts a load for a factory row that cabSource() reports as missing. A missing user cabinet
    // also fills that field, but loading a factory file would not bring it back, hence the check
    // of cabIrUser.
    const auto source = cabSource();

    if (source.missing.isNotEmpty() && source.key.isEmpty()
        && parameters.state.getProperty (stateIds::cabIrUser).toString().isEmpty())
        loadFactoryIr (*product, source.factoryIndex);
}

// Stores the file's bytes first and touches the tree last, so a file that cannot be read, decoded
// or stored returns false and leaves the current choice as it was.
bool AmpProcessor::importUserCab (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! readImpulseResponseFile (file, bytes))
        return false;

    const auto key = embeddedIrs.add (bytes);

    if (key.isEmpty())
        return false;

    const auto folder = userIrFolder (*product);
    folder.createDirectory();
    setUserCabProperties (parameters.state, file, folder, key);
    return true;
}

// The tree holds a key to the stored bytes, not the bytes themselves. The path is kept relative to
// the folder with forward slashes, so "Dark\one.wav" is saved as "Dark/one.wav" and reads the same
// on each platform. The key is set last: a listener woken by it already finds the new name and
// path.
void AmpProcessor::setUserCabProperties (juce::ValueTree& tree, const juce::File& file, const juce::File& folder,
                                         const juce::String& key)
{
    tree.setProperty (stateIds::cabIrName, file.getFileNameWithoutExtension(), nullptr);
    tree.setProperty (stateIds::cabIrFrom, file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'), nullptr);
    tree.setProperty (stateIds::cabIrUser, key, nullptr);
}

// Drops the three properties together, since a name or path left without its key would describe a
// cabinet that is no longer chosen. The bytes in the store are not touched.
void AmpProcessor::forgetCabinetChoice (juce::ValueTree& tree)
{
    for (const auto& id : { stateIds::cabIrUser, stateIds::cabIrName, stateIds::cabIrFrom })
        tree.removeProperty (id, nullptr);
}

//==============================================================================
void AmpProcessor::migrateInputZero (juce::ValueTree& tree) const
{
    if (product->inputZeroProperty == nullptr)
        return;

    const juce::Identifier zeroId (product->inputZeroProperty);

    // Folds the old offset into the two level parameters. With an offset of 6, a trim of 2 becomes
    // -4, and a threshold of -78 would become -84 but stops at -80.
    forEachStateTree (tree, [&] (juce::ValueTree state)
    {
        if (! state.hasProperty (zeroId))
            return;

        const auto zero = (double) (int) state.getProperty (zeroId);

        auto shift = [&] (const char* id, double low, double high)
        {
            if (auto child = parameterChild (state, id); child.isValid() && child.hasProperty ("value"))
                child.setProperty ("value", juce::jlimit (low, high, (double) child["value"] - zero), nullptr);
        };

        shift (ids::inTrim, -24.0, 24.0);
        shift (ids::gateThreshold, -80.0, -10.0);
        // Removing the property makes the migration run once per tree; if it stayed, the next load
        // would subtract the offset again.
        state.removeProperty (zeroId, nullptr);
    });
}

// Moves trees that sit on a former opening cabinet to the present one. The cab_opening property
// records which row was the opening one when the tree was last migrated.
void AmpProcessor::migrateOpeningCab (juce::ValueTree& tree)
{
    static const juce::Identifier opening ("cab_opening");
    const auto newStem = juce::String (factoryIrRows[openingCabinetRow].file).upToLastOccurrenceOf (".", false, false);

    forEachStateTree (tree, [&] (juce::ValueTree state)
    {
        // A tree without the marker counts as coming from the time of the named row. If that name
        // is not in the list, indexOf gives -1 and the range check below skips the move.
        const int old = state.hasProperty (opening) ? (int) state.getProperty (opening)
                                                    : choices::cabinets.indexOf ("DARK MATTER");

        if (juce::isPositiveAndBelow (old, (int) factoryIrRows.size()) && old != openingCabinetRow)
        {
            // The default of -1 cannot equal old, which is at least 0 here, so a parameter without
            // a value is left alone.
            if (auto child = parameterChild (state, ids::cabIr); child.isValid()
                && juce::roundToInt ((double) child.getProperty ("value", -1)) == old)
                child.setProperty ("value", openingCabinetRow, nullptr);

            // For products that make an engine, the tree can also name the cabinet by its file
            // name without the extension, so those names have to follow the row.
            if (product->makeEngine != nullptr)
            {
                const juce::String oldFile (factoryIrRows[(size_t) old].file);
                const auto oldStem = oldFile.upToLastOccurrenceOf (".", false, false);

                if (state.getProperty (stateIds::cabIrName).toString() == oldStem)
                {
                    const auto ir = factoryIr (*product, openingCabinetRow);

                    // The key, name and path change together or not at all: without the new bytes
                    // the state keeps its old stored cabinet.
                    if (ir.bytes != nullptr)
                    {
                        if (const auto key = embeddedIrs.add (*ir.bytes); key.isNotEmpty())
                        {
                            // Replacing just the file name inside the path keeps the folder part
                            // in front of it.
                            const auto from = state.getProperty (stateIds::cabIrFrom).toString();
                            state.setProperty (stateIds::cabIrUser, key, nullptr);
                            state.setProperty (stateIds::cabIrName, newStem, nullptr);
                            state.setProperty (stateIds::cabIrFrom,
                                               from.replace (oldFile, factoryIrRows[openingCabinetRow].file), nullptr);
                        }
                    }
                }

                for (auto child : state)
                    for (auto grandchild : child)
                        if (grandchild.getProperty ("cabinet").toString() == oldStem)
                            grandchild.setProperty ("cabinet", newStem, nullptr);
            }
        }

        // The marker is written even when nothing moved. On the next load old equals
        // openingCabinetRow, so a later choice of the former row is respected.
        state.setProperty (opening, openingCabinetRow, nullptr);
    });
}

void AmpProcessor::restoreUserCab (juce::ValueTree& tree)
{
    if (! product->isBass())
        return;

    const auto folder = userIrFolder (*product);

    // Applies to states that have no user cabinet and whose factory row does not fit the product;
    // they get the first file in the user folder that can be read.
    forEachStateTree (tree, [&] (juce::ValueTree state)
    {
        if (state.getProperty (stateIds::cabIrUser).toString().isNotEmpty())
            return;

        // Takes the row from the tree, then from the live parameter if the tree has no value for
        // it, and otherwise uses row 0.
        int row = 0;

        if (auto child = parameterChild (state, ids::cabIr); child.isValid() && child.hasProperty ("value"))
            row = juce::roundToInt ((double) child["value"]);
        else if (const auto* raw = parameters.getRawParameterValue (ids::cabIr))
            row = juce::roundToInt (raw->load());

        if (factoryIrFits (*product, row))
            return;

        for (const auto& path : listIrFiles (folder))
        {
            const juce::File file (path);
            juce::MemoryBlock bytes;

            if (! readImpulseResponseFile (file, bytes))
                continue;

            if (const auto key = embeddedIrs.add (bytes); key.isNotEmpty())
                setUserCabProperties (state, file, folder, key);

            // Ends the search for this state after the first readable file, even if the store gave
            // no key; forEachStateTree still goes on to the remaining states.
            return;
        }
    });
}

// The order matters: migrateOpeningCab may change the cabinet row, and restoreUserCab then judges
// the row it finds.
void AmpProcessor::migrateLoadedTree (juce::ValueTree& tree)
{
    migrateInputZero (tree);
    migrateOpeningCab (tree);

    if (product->restoreHook == nullptr)
    {
        restoreUserCab (tree);
        return;
    }

    // A drawn cabinet whose response did not come with the tree is drawn again from its description.
    forEachStateTree (tree, [this] (juce::ValueTree state)
    {
        if (holdsStoredCabinet (state))
            return;

        // cabIrFrom holds a file path for an imported cabinet and a description for a drawn one;
        // text that does not parse as a description requests no render.
        const auto text = state.getProperty (stateIds::cabIrFrom).toString();
        bool valid = false;
        const auto cabinet = cabinetState (text, &valid);

        if (valid)
            requestDrawnOnce (cabinet, text);
    });
}

bool AmpProcessor::holdsStoredCabinet (const juce::ValueTree& tree) const
{
    // A key alone is not enough: a tree can name a cabinet whose bytes did not come with it.
    const auto key = tree.getProperty (stateIds::cabIrUser).toString();
    return key.isNotEmpty() && embeddedIrs.contains (key);
}

//==============================================================================
AmpProcessor::RenderResult AmpProcessor::renderCabinet (const cabir::State& state, bool quick)
{
    const auto& table = CabCatalog::helpFor (CabCatalog::kindOf (state.box));
    const auto pair = cabir::synth::pairOf (state);
    const auto parts = pairRenderer->renderFiltered (table, state.box, pair, quick ? 8192 : 16384, 48000.0);
    const auto wav = cabir::writeWav (parts.mix);

    RenderResult result;
    result.bytes = std::make_shared<const juce::MemoryBlock> (wav.data(), wav.size());

    if (! parts.a.empty())
        result.parts = std::make_shared<const CabParts> (CabParts { parts.a, parts.b });

    return result;
}

// The latest request wins. With three quick edits, jobs that have not started when the third
// arrives return at once, and one already rendering has its result dropped by the second check on
// the message thread.
void AmpProcessor::requestCabSynth (const cabir::State& state)
{
    const auto generation = ++synthGeneration;
    const auto serial = loadSerial;
    Token token = weakToken;

    cabinetPool.addJob ([this, token, generation, state, serial]
    {
        if (synthGeneration.load() != generation)
            return;

        auto result = renderCabinet (state, false);

        juce::MessageManager::callAsync ([token, generation, state, serial, result]
        {
            // The token is locked before the processor is touched, because the callback can run
            // after the processor is gone.
            const auto alive = token.lock();

            if (alive == nullptr || result.bytes == nullptr || result.bytes->getSize() == 0)
                return;

            auto& self = **alive;

            if (self.synthGeneration.load() != generation)
                return;

            // A changed serial means the live state has moved on since the request. The render is
            // then installed just if the tree has no user cabinet and the engine still draws its
            // own; otherwise the engine is told to forget it.
            if (serial != self.loadSerial)
            {
                const auto wanted = self.parameters.state.getProperty (stateIds::cabIrUser).toString().isEmpty()
                                    && self.engine != nullptr && self.engine->drawsCabinets()
                                    && self.cabSource().missing.isEmpty();

                if (! wanted)
                {
                    if (self.engine != nullptr)
                        self.engine->forgetCabinet();

                    return;
                }
            }

            self.appliedGeneration = generation;
            self.installUserCabinet (self.parameters.state, state, *result.bytes, result.parts);
            self.installedFromRender = true;
            self.updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
        });
    });
}

// Unlike requestCabSynth, this has no generation count: the description text itself decides, on
// arrival, whether the render is still wanted.
void AmpProcessor::requestDrawnOnce (const cabir::State& state, const juce::String& text)
{
    Token token = weakToken;

    cabinetPool.addJob ([this, token, state, text]
    {
        auto& cache = DrawnCache::get();
        // Looked up inside the job, not when it is queued, so a job that waited behind another for
        // the same text finds that one's render.
        auto result = cache.find (text);

        if (result.bytes == nullptr)
        {
            result = renderCabinet (state, false);

            // An empty render is not cached, so a later request tries again.
            if (result.bytes != nullptr && result.bytes->getSize() > 0)
                cache.store (text, result);
        }

        juce::MessageManager::callAsync ([token, state, text, result]
        {
            const auto alive = token.lock();

            if (alive == nullptr || result.bytes == nullptr || result.bytes->getSize() == 0)
                return;

            auto& self = **alive;
            auto& tree = self.parameters.state;

            // A key the store lacks is a cabinet this render is to bring back,
            // not a choice of the user's.
            if (self.holdsStoredCabinet (tree) || tree.getProperty (stateIds::cabIrFrom).toString() != text)
                return;

            // An automatic render does not count as an unsaved change.
            auto& history = self.snapshots;
            // Read before the install, which itself changes the tree. A history that is busy does
            // not count as clean and is left unmarked afterwards.
            const auto wasClean = history.isClean() && ! history.isBusy();

            {
                // The inner scope closes the batch before markClean() runs below.
                const SnapshotManager::Batch batch (history);
                self.installUserCabinet (tree, state, *result.bytes, result.parts);
            }

            if (wasClean)
                history.markClean();

            self.installedFromRender = true;
            self.updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
        });
    });
}

// Stores the bytes, then points the tree at them. If the store returns no key, the tree, the
// current key and the parts keep their values, though cabinetDirty has been raised by then.
void AmpProcessor::installUserCabinet (juce::ValueTree& tree, const cabir::State& state, const juce::MemoryBlock& bytes,
                                       std::shared_ptr<const CabParts> parts)
{
    cabinetDirty.exchange (true);
    const auto key = embeddedIrs.add (bytes);

    if (key.isEmpty())
        return;

    // The key and parts are set before the tree, whose listeners are called during setProperty and
    // would otherwise meet the previous cabinet's parts.
    currentUserKey = key;
    storedUserParts = std::move (parts);
    tree.setProperty (stateIds::cabIrUser, key, nullptr);
    tree.setProperty (stateIds::cabIrName, nameOf (state), nullptr);
    tree.setProperty (stateIds::cabIrFrom, cabinetText (state), nullptr);
}

// Puts the product's own described cabinet into the tree. Returns false with the tree untouched if
// the product has no hook, the tree is not a state, or the description does not parse.
bool AmpProcessor::restoreProductState (juce::ValueTree& tree)
{
    if (product->restoreHook == nullptr || ! tree.isValid() || ! tree.hasType (stateIds::state))
        return false;

    const auto text = product->restoreHook (*product);
    bool valid = false;
    const auto cabinet = cabinetState (text, &valid);

    if (! valid)
        return false;

    forgetCabinetChoice (tree);
    // The name and text go in before the render exists: requestDrawnOnce installs its result when
    // the live tree's cabIrFrom still equals the text it was asked for.
    tree.setProperty (stateIds::cabIrName, nameOf (cabinet), nullptr);
    tree.setProperty (stateIds::cabIrFrom, text, nullptr);

    if (const auto drawn = DrawnCache::get().find (text); drawn.bytes != nullptr)
        installUserCabinet (tree, cabinet, *drawn.bytes, drawn.parts);
    else
        requestDrawnOnce (cabinet, text);

    return true;
}

// Returns a usable cabinet even for text that does not parse; a caller that must tell the two
// apart passes valid, which may be null.
cabir::State AmpProcessor::cabinetState (const juce::String& text, bool* valid)
{
    auto parsed = CabDescription::parse (text.toStdString());

    if (valid != nullptr)
        *valid = parsed.has_value();

    if (parsed)
        return *parsed;

    cabir::State fallback;
    fallback.mic_b.model = "u87";
    fallback.blend = 0.5;
    fallback.eq.high_pass_slope = fallback.eq.low_pass_slope = 12;
    fallback.eq.bells[0].hz = 250.0;
    fallback.eq.bells[1].hz = 800.0;
    fallback.eq.bells[2].hz = 3500.0;
    return fallback;
}

juce::String AmpProcessor::cabinetText (const cabir::State& state)
{
    return juce::String (CabDescription::write (state));
}

// Collects the keys of the nested states too, so a cabinet named by several of them is written
// once. With no valid tree to write, nothing is appended.
void AmpProcessor::embedCabIrs (juce::ValueTree& tree)
{
    juce::StringArray keys;
    forEachStateTree (tree, [&] (juce::ValueTree state)
    {
        keys.addIfNotAlreadyThere (state.getProperty (stateIds::cabIrUser).toString());
    });
    keys.removeEmptyStrings();

    if (auto irs = embeddedIrs.writeTree (keys); irs.isValid())
        tree.appendChild (irs, nullptr);
}

//==============================================================================
juce::String AmpProcessor::bannerText() const
{
    auto sentence = [] (const juce::String& name, const char* what)
    {
        // The curly quotes are UTF-8 bytes, which juce::String reads correctly through
        // CharPointer_UTF8; its plain char constructor expects ASCII.
        return juce::String (juce::CharPointer_UTF8 ("This project uses \xe2\x80\x9c")) + name
               + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9d, which is not on this computer. Ask whoever sent "
                                                       "the project for it, or choose another "))
               + what + ".";
    };

    if (capturedBlock.missingKey.isNotEmpty())
        return sentence (capturedBlock.missingKey, "channel");

    if (const auto source = cabSource(); source.missing.isNotEmpty())
        return sentence (source.missing, "cabinet");

    return {};
}
} // namespace tamsvik
