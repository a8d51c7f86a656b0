/*
 * Decides which cabinet response the live state asks for and loads it into the cabinet stage. A
 * render runs on a one-thread pool and posts its result to the message thread, where it is
 * embedded in the store and named by three properties of the state tree. The next sync reads the
 * tree back through cabSource() and loads the stage when the cabinet key differs or cabinetDirty
 * is raised. The tree is therefore the single record of the choice, and renders and imports only
 * write to it. After a state is replaced, noteStateApplied() has to run before the next sync, or a
 * changed factory index would count as a new pick and drop the user cabinet.
 */
#include "core/cabinets/CabinetController.h"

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
#include "core/ProcessorReads.h"
#include "core/state/StateIds.h"
#include "core/state/StateTrees.h"
#include "files/JuceFileReading.h"

#include <map>
#include <mutex>

namespace tamsvik
{
namespace
{
using Token = std::weak_ptr<CabinetController*>;

/** Reads a whole file of at most 8 MiB that decodes as an impulse response. */
bool readImpulseResponseFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! files::readReportingRefusal (file, files::FileKind::impulseResponse, bytes))
        return false;

    // The decoded response is thrown away: decoding only proves that the bytes are usable, and the
    // caller keeps the file's own bytes.
    return decodeIrFile (bytes.getData(), bytes.getSize()) != nullptr;
}

/** Renders of described cabinets, one per text for the life of the process. */
struct DrawnCache
{
    // Every controller in the process shares this map, and both pool threads and the message
    // thread reach it, so each access takes the lock.
    std::mutex lock;
    std::map<juce::String, CabinetController::RenderResult> renders;

    static DrawnCache& get()
    {
        static DrawnCache cache;
        return cache;
    }

    // Returns copies of the shared pointers, so a result stays valid after the lock is released.
    // Null bytes mean that the text was not found.
    CabinetController::RenderResult find (const juce::String& text)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = renders.find (text);
        return found != renders.end() ? found->second : CabinetController::RenderResult {};
    }

    // A text already present keeps its first render, since emplace does not replace an entry.
    void store (const juce::String& text, const CabinetController::RenderResult& result)
    {
        const std::lock_guard<std::mutex> guard (lock);
        renders.emplace (text, result);
    }
};

// Turns the stored choice index into a slope: 3 gives 24, and 7 is clamped to 4 and gives 48. A
// parameter that the layout lacks counts as index 1, which is 12.
int slopeOf (const std::atomic<float>* raw) noexcept
{
    static constexpr int slopes[] = { 6, 12, 18, 24, 48 };
    return slopes[juce::jlimit (0, 4, raw != nullptr ? juce::roundToInt (raw->load()) : 1)];
}

// The short form of the cabinet's full name, or the plain box name when the description yields no
// full name.
juce::String nameOf (const cabir::State& state)
{
    const auto text = CabDescription::write (state);
    const auto full = face::fullCabinetName (text);
    return juce::String (full.empty() ? state.box : face::shortCabinetName (full));
}
} // namespace

//==============================================================================
CabinetController::CabinetController (CabinetOwner& ownerToUse, const Product& productToUse,
                                      juce::AudioProcessorValueTreeState& parametersToUse, SnapshotManager& history,
                                      EmbeddedIrStore& store, CabConvolver& cabinetStage)
    : owner (ownerToUse),
      product (productToUse),
      parameters (parametersToUse),
      snapshots (history),
      embeddedIrs (store),
      stage (cabinetStage),
      pairRenderer (std::make_unique<cabir::synth::PairRenderer>())
{
    auto value = [this] (const char* id) { return parameters.getRawParameterValue (id); };
    // The values fill FilterValues by position, so this order has to match the order of its
    // declaration. An id that the layout lacks leaves a null pointer, which rawOr and slopeOf
    // replace with a default.
    filters = { value (ids::cabHpfOn), value (ids::cabHpfHz),  value (ids::cabHpfSlope),
                value (ids::cabLpfOn), value (ids::cabLpfHz),  value (ids::cabLpfSlope),
                value (ids::cabTrimOn), value (ids::cabTrim), value (ids::cabPhase) };
}

CabinetController::~CabinetController()
{
    // Running jobs use `this` and pairRenderer, and pairRenderer would be destroyed before the
    // pool, so the jobs must end before any member goes.
    stopJobs();
}

void CabinetController::stopJobs()
{
    // Waits without a time limit, since a running job still uses this object. Only then is the
    // token dropped, which turns away the callbacks already posted to the message thread. The
    // token is not made again, so renders requested after this call deliver nothing either.
    pool.removeAllJobs (true, -1);
    weakToken.reset();
}

//==============================================================================
CabSource CabinetController::cabSource() const
{
    // A user key in the tree comes first, then an engine that draws its own cabinets, then the
    // factory row. The factory index is filled in whichever of them wins.
    CabSource source;
    const auto& tree = parameters.state;

    if (const auto* raw = parameters.getRawParameterValue (ids::cabIr))
        source.factoryIndex = juce::jlimit (0, choices::cabinets.size() - 1, juce::roundToInt (raw->load()));

    // A key ends the search here even when the store lacks its response. The cabinet is then
    // reported missing by its name, or by the key when it has no name, and no factory row steps
    // in.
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
            const auto name = tree.getProperty (stateIds::cabIrName).toString();
            source.missing = name.isNotEmpty() ? name : userKey;
        }

        return source;
    }

    // With such an engine the factory row is not what plays, so its file is not looked up and
    // cannot be reported missing.
    if (owner.productEngine() != nullptr && owner.productEngine()->drawsCabinets())
        return source;

    if (factoryIrFits (product, source.factoryIndex))
    {
        const auto ir = factoryIr (product, source.factoryIndex);

        // A row that is available but has no bytes is one whose file still has to be loaded, which
        // ensureFactoryIr() does.
        if (ir.available && ir.bytes == nullptr)
            source.missing = factoryIrRows[(size_t) source.factoryIndex].file;
    }

    return source;
}

void CabinetController::ensureFactoryIr()
{
    const auto source = cabSource();

    // A user cabinet that the store lacks also comes back with an empty key, so the tree's own
    // property has to be checked to tell it from a missing factory file.
    if (source.missing.isNotEmpty() && source.key.isEmpty()
        && parameters.state.getProperty (stateIds::cabIrUser).toString().isEmpty())
        loadFactoryIr (product, source.factoryIndex);
}

bool CabinetController::importUserCab (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! readImpulseResponseFile (file, bytes))
        return false;

    // The state is written only after the store has returned a key, so an import that fails at
    // either step leaves the earlier cabinet chosen.
    const auto key = embeddedIrs.add (bytes);

    if (key.isEmpty())
        return false;

    const auto folder = userIrFolder (product);
    // The result is not needed: the response is already in the store, and the folder only serves
    // as the base of the relative path.
    folder.createDirectory();
    setUserCabProperties (parameters.state, file, folder, key);
    return true;
}

void CabinetController::setUserCabProperties (juce::ValueTree& tree, const juce::File& file, const juce::File& folder,
                                         const juce::String& key)
{
    tree.setProperty (stateIds::cabIrName, file.getFileNameWithoutExtension(), nullptr);
    // The path is kept relative to the folder and with forward slashes, so "rooms\a.wav" is stored
    // as "rooms/a.wav" and reads alike on each platform. The null undo manager keeps these writes
    // out of any undo history.
    tree.setProperty (stateIds::cabIrFrom, file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'), nullptr);
    tree.setProperty (stateIds::cabIrUser, key, nullptr);
}

void CabinetController::forgetCabinetChoice (juce::ValueTree& tree)
{
    // The factory index parameter stays as it is, so cabSource() falls back to that row.
    for (const auto& id : { stateIds::cabIrUser, stateIds::cabIrName, stateIds::cabIrFrom })
        tree.removeProperty (id, nullptr);
}

//==============================================================================
void CabinetController::migrateOpeningCab (juce::ValueTree& tree)
{
    // Each state tree records here which row was the opening cabinet when it was last migrated.
    // Once the mark equals the present row, another run changes nothing.
    static const juce::Identifier opening ("cab_opening");
    const auto newStem = juce::String (factoryIrRows[openingCabinetRow].file).upToLastOccurrenceOf (".", false, false);

    forEachStateTree (tree, [&] (juce::ValueTree state)
    {
        // A tree without the mark is taken to date from the time when "DARK MATTER" opened.
        const int old = state.hasProperty (opening) ? (int) state.getProperty (opening)
                                                    : choices::cabinets.indexOf ("DARK MATTER");

        // The range check also turns away the -1 that indexOf gives for an unknown name.
        if (juce::isPositiveAndBelow (old, (int) factoryIrRows.size()) && old != openingCabinetRow)
        {
            // Only a tree that stands on the old opening row is moved; other rows stay. A
            // parameter without a value reads as -1 and cannot match, because the old row is at
            // least 0 here.
            if (auto child = parameterChild (state, ids::cabIr); child.isValid()
                && juce::roundToInt ((double) child.getProperty ("value", -1)) == old)
                child.setProperty ("value", openingCabinetRow, nullptr);

            if (product.makeEngine != nullptr)
            {
                const juce::String oldFile (factoryIrRows[(size_t) old].file);
                const auto oldStem = oldFile.upToLastOccurrenceOf (".", false, false);

                // Here the old opening cabinet was embedded as a user response, recognised by its
                // file stem. Its key, name and path are replaced together, and only once the new
                // bytes are in the store, so the tree keeps its old response if either step fails.
                if (state.getProperty (stateIds::cabIrName).toString() == oldStem)
                {
                    const auto ir = factoryIr (product, openingCabinetRow);

                    if (ir.bytes != nullptr)
                    {
                        if (const auto key = embeddedIrs.add (*ir.bytes); key.isNotEmpty())
                        {
                            const auto from = state.getProperty (stateIds::cabIrFrom).toString();
                            state.setProperty (stateIds::cabIrUser, key, nullptr);
                            state.setProperty (stateIds::cabIrName, newStem, nullptr);
                            // Only the file name inside the path changes; a folder in front of it
                            // is kept.
                            state.setProperty (stateIds::cabIrFrom,
                                               from.replace (oldFile, factoryIrRows[openingCabinetRow].file), nullptr);
                        }
                    }
                }

                // Nodes two levels down may refer to the cabinet by name. A ValueTree is a handle
                // to shared data, so writing through these loop copies changes the tree itself.
                for (auto child : state)
                    for (auto grandchild : child)
                        if (grandchild.getProperty ("cabinet").toString() == oldStem)
                            grandchild.setProperty ("cabinet", newStem, nullptr);
            }
        }

        // Written even when nothing was moved, so that the tree is not judged by the older default
        // again.
        state.setProperty (opening, openingCabinetRow, nullptr);
    });
}

void CabinetController::restoreUserCab (juce::ValueTree& tree)
{
    // Acts only for a bass product: where the chosen factory row does not fit it, the first
    // readable file of the user folder takes the row's place.
    if (! product.isBass())
        return;

    const auto folder = userIrFolder (product);

    forEachStateTree (tree, [&] (juce::ValueTree state)
    {
        // A tree that already names a user cabinet is left alone, even if the store lacks that
        // response.
        if (state.getProperty (stateIds::cabIrUser).toString().isNotEmpty())
            return;

        int row = 0;

        // The row comes from the tree being migrated. The live parameter stands in only when the
        // tree holds no value, and row 0 when there is no such parameter.
        if (auto child = parameterChild (state, ids::cabIr); child.isValid() && child.hasProperty ("value"))
            row = juce::roundToInt ((double) child["value"]);
        else if (const auto* raw = parameters.getRawParameterValue (ids::cabIr))
            row = juce::roundToInt (raw->load());

        if (factoryIrFits (product, row))
            return;

        for (const auto& path : listIrFiles (folder))
        {
            const juce::File file (path);
            juce::MemoryBlock bytes;

            // A file that cannot be read or decoded is passed over and the next one is tried.
            if (! readImpulseResponseFile (file, bytes))
                continue;

            if (const auto key = embeddedIrs.add (bytes); key.isNotEmpty())
                setUserCabProperties (state, file, folder, key);

            // Ends the search for this state tree only; the remaining trees get their own search.
            // The first file that decodes settles it, whether or not the store returned a key.
            return;
        }
    });
}

void CabinetController::migrateLoadedTree (juce::ValueTree& tree)
{
    // Runs first, because restoreUserCab() judges the row that this step may have moved.
    migrateOpeningCab (tree);

    if (product.restoreHook == nullptr)
    {
        restoreUserCab (tree);
        return;
    }

    // A drawn cabinet whose response did not come with the tree is drawn again from its description.
    forEachStateTree (tree, [this] (juce::ValueTree state)
    {
        // The response came with the project, so it is used as it is and not rendered again.
        if (holdsStoredCabinet (state))
            return;

        const auto text = state.getProperty (stateIds::cabIrFrom).toString();
        bool valid = false;
        const auto cabinet = cabinetState (text, &valid);

        // The render is installed in the live tree only, and only if that tree still carries this
        // text. For any other state tree it just fills the process's cache.
        if (valid)
            requestDrawnOnce (cabinet, text);
    });
}

bool CabinetController::holdsStoredCabinet (const juce::ValueTree& tree) const
{
    // A key alone is not enough: a tree can name a response that was not saved with it.
    const auto key = tree.getProperty (stateIds::cabIrUser).toString();
    return key.isNotEmpty() && embeddedIrs.contains (key);
}

//==============================================================================
CabinetController::RenderResult CabinetController::renderCabinet (const cabir::State& state, bool quick)
{
    const auto& table = CabCatalog::helpFor (CabCatalog::kindOf (state.box));
    const auto pair = cabir::synth::pairOf (state);
    // At 48 kHz the full length of 16384 samples lasts about 0.34 s, and the quick one of 8192
    // about 0.17 s.
    const auto parts = pairRenderer->renderFiltered (table, state.box, pair, quick ? 8192 : 16384, 48000.0);
    // Written as a WAV so that a rendered cabinet is stored and loaded by the same path as an
    // imported file.
    const auto wav = cabir::writeWav (parts.mix);

    RenderResult result;
    result.bytes = std::make_shared<const juce::MemoryBlock> (wav.data(), wav.size());

    // Without a first part, result.parts stays null and the response is known by its mix alone.
    if (! parts.a.empty())
        result.parts = std::make_shared<const CabParts> (CabParts { parts.a, parts.b });

    return result;
}

void CabinetController::requestCabSynth (const cabir::State& state)
{
    // Each request takes a new number, and older ones give way to it. If requests 5, 6 and 7 are
    // queued together, jobs 5 and 6 return at their first check and only 7 renders.
    const auto generation = ++synthGeneration;
    // Remembers which live state the request was made for, so that the callback can tell whether
    // another one was put in place meanwhile.
    const auto serial = loadSerial;
    Token token = weakToken;

    // The job may use `this`, since stopJobs() waits for it. The callback it posts can outlive the
    // controller, so that one goes through the token alone.
    pool.addJob ([this, token, generation, state, serial]
    {
        if (synthGeneration.load() != generation)
            return;

        auto result = renderCabinet (state, false);

        // The tree, the snapshots and the plain members belong to the message thread, so the
        // result is installed there.
        juce::MessageManager::callAsync ([token, generation, state, serial, result]
        {
            const auto alive = token.lock();

            if (alive == nullptr || result.bytes == nullptr || result.bytes->getSize() == 0)
                return;

            auto& self = **alive;

            // Checked a second time, since a newer request may have come in during the render or
            // while this callback was queued.
            if (self.synthGeneration.load() != generation)
                return;

            // The live state was replaced after the request. The render is still wanted only if
            // the new state names no user cabinet, its engine draws cabinets and nothing is
            // missing; otherwise it would overwrite the choice that was just loaded.
            if (serial != self.loadSerial)
            {
                auto* engine = self.owner.productEngine();
                const auto wanted = self.parameters.state.getProperty (stateIds::cabIrUser).toString().isEmpty()
                                    && engine != nullptr && engine->drawsCabinets() && self.cabSource().missing.isEmpty();

                if (! wanted)
                {
                    if (engine != nullptr)
                        engine->forgetCabinet();

                    return;
                }
            }

            // Brings getAppliedGeneration() level with getSynthGeneration(), which tells a caller
            // that no newer request is still open.
            self.appliedGeneration = generation;

            // The rendered response belongs to the cabinet already chosen: it joins
            // that choice's step, or the state the history stands on.
            {
                // The inner block ends the Derived scope before the owner is told of the cabinet.
                const SnapshotManager::Derived derived (self.snapshots);
                self.installUserCabinet (self.parameters.state, state, *result.bytes, result.parts);
            }

            // Stays set from here on and makes noteStateApplied() force a reload for each later
            // state.
            self.installedFromRender = true;
            self.owner.cabinetInstalled();
        });
    });
}

void CabinetController::requestDrawnOnce (const cabir::State& state, const juce::String& text)
{
    // No generation is taken here: whether the result still applies is decided by the description
    // text, so requests for different texts do not cancel one another.
    Token token = weakToken;

    pool.addJob ([this, token, state, text]
    {
        auto& cache = DrawnCache::get();
        // Looked up inside the job, not before queuing it. Of two queued requests for the same
        // text, the second finds the first one's result and does not render.
        auto result = cache.find (text);

        if (result.bytes == nullptr)
        {
            result = renderCabinet (state, false);

            // An empty render is not cached, so a later request for the text tries again.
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

            // An automatic render is no edit of the user's and no unsaved change.
            {
                const SnapshotManager::Derived derived (self.snapshots);
                self.installUserCabinet (tree, state, *result.bytes, result.parts);
            }

            self.installedFromRender = true;
            self.owner.cabinetInstalled();
        });
    });
}

void CabinetController::installUserCabinet (juce::ValueTree& tree, const cabir::State& state, const juce::MemoryBlock& bytes,
                                       std::shared_ptr<const CabParts> parts)
{
    // Raised so that the next sync loads the bytes even if the key equals the one last applied.
    cabinetDirty.exchange (true);
    const auto key = embeddedIrs.add (bytes);

    // Without a key the tree keeps its previous cabinet.
    if (key.isEmpty())
        return;

    // The parts are valid for this key only. loadChosenResponse() compares the two and hands on no
    // parts for any other user cabinet.
    currentUserKey = key;
    storedUserParts = std::move (parts);
    tree.setProperty (stateIds::cabIrUser, key, nullptr);
    tree.setProperty (stateIds::cabIrName, nameOf (state), nullptr);
    tree.setProperty (stateIds::cabIrFrom, cabinetText (state), nullptr);
}

bool CabinetController::restoreProductState (juce::ValueTree& tree)
{
    if (product.restoreHook == nullptr || ! tree.isValid() || ! tree.hasType (stateIds::state))
        return false;

    const auto text = product.restoreHook (product);
    bool valid = false;
    const auto cabinet = cabinetState (text, &valid);

    if (! valid)
        return false;

    // The old key has to go before the render is requested: requestDrawnOnce() installs nothing in
    // a tree whose key names a stored response.
    forgetCabinetChoice (tree);
    tree.setProperty (stateIds::cabIrName, nameOf (cabinet), nullptr);
    // The hook's text is stored unchanged, because requestDrawnOnce() compares the tree's text
    // with it before installing.
    tree.setProperty (stateIds::cabIrFrom, text, nullptr);

    // A cached render is installed at once. Otherwise the tree holds the name and description
    // without a key until the render arrives.
    if (const auto drawn = DrawnCache::get().find (text); drawn.bytes != nullptr)
        installUserCabinet (tree, cabinet, *drawn.bytes, drawn.parts);
    else
        requestDrawnOnce (cabinet, text);

    return true;
}

cabir::State CabinetController::cabinetState (const juce::String& text, bool* valid)
{
    // A text that does not parse still yields a usable state, the fallback below. A caller that
    // has to tell the two apart passes `valid`.
    auto parsed = CabDescription::parse (text.toStdString());

    if (valid != nullptr)
        *valid = parsed.has_value();

    if (parsed)
        return *parsed;

    // Fields not set here keep the defaults of cabir::State.
    cabir::State fallback;
    fallback.mic_b.model = "u87";
    fallback.blend = 0.5;
    fallback.eq.high_pass_slope = fallback.eq.low_pass_slope = 12;
    fallback.eq.bells[0].hz = 250.0;
    fallback.eq.bells[1].hz = 800.0;
    fallback.eq.bells[2].hz = 3500.0;
    return fallback;
}

juce::String CabinetController::cabinetText (const cabir::State& state)
{
    return juce::String (CabDescription::write (state));
}

void CabinetController::embedCabIrs (juce::ValueTree& tree)
{
    juce::StringArray keys;
    forEachStateTree (tree, [&] (juce::ValueTree state)
    {
        // Snapshots often share a cabinet with the live state, so each key is taken once and its
        // response is written once.
        keys.addIfNotAlreadyThere (state.getProperty (stateIds::cabIrUser).toString());
    });
    // A state tree without a user cabinet has added an empty string.
    keys.removeEmptyStrings();

    if (auto irs = embeddedIrs.writeTree (keys); irs.isValid())
        tree.appendChild (irs, nullptr);
}

//==============================================================================
void CabinetController::sync (bool messageThread)
{
    // The settings go in first, so that a response loaded next meets the current filters and trim.
    applyFilterSettings();
    loadChosenResponse (messageThread);

    if (messageThread)
        stage.applyPendingIr();
}

void CabinetController::applyFilterSettings()
{
    // The stage prepares its response again only when they changed.
    const auto& f = filters;
    CabIrSettings settings;
    const auto bass = product.isBass();
    // For a bass product both filters and the trim are held off whatever the parameters say; only
    // the inversion still follows its own.
    settings.trimOn = ! bass && rawOr (f.trimOn, 0.0f) > 0.5f;
    settings.trimLength = rawOr (f.trim, 1.0f);
    settings.hpfOn = ! bass && rawOr (f.hpfOn, 0.0f) > 0.5f;
    settings.hpfHz = rawOr (f.hpfHz, 80.0f);
    settings.hpfSlope = slopeOf (f.hpfSlope);
    settings.lpfOn = ! bass && rawOr (f.lpfOn, 0.0f) > 0.5f;
    settings.lpfHz = rawOr (f.lpfHz, 8000.0f);
    settings.lpfSlope = slopeOf (f.lpfSlope);
    settings.invertIr = rawOr (f.phase, 0.0f) > 0.5f;
    stage.applySettings (settings);
}

void CabinetController::loadChosenResponse (bool messageThread)
{
    if (! messageThread)
    {
        // Taking the flag leaves the stage alone unless a reload is due. The order below follows
        // the message thread's choice: clear when missing, then the user bytes, then the factory
        // row. The user bytes are read through an atomic load, so this thread keeps its own
        // reference while the message thread swaps them.
        if (! cabinetDirty.exchange (false))
            return;

        // A response that the stage refuses leaves the previous one playing.
        if (cabinetMissing.load())
            stage.clearIr();
        else if (const auto bytes = std::atomic_load (&currentUserBytes))
            (void) stage.loadIrFile (bytes->getData(), bytes->getSize());
        else if (const auto ir = factoryIr (product, juce::roundToInt (rawOr (parameters.getRawParameterValue (ids::cabIr), 29.0f)));
                 ir.bytes != nullptr)
            (void) stage.loadIrFile (ir.data(), ir.size());

        return;
    }

    auto& tree = parameters.state;
    const auto q = juce::roundToInt (rawOr (parameters.getRawParameterValue (ids::cabIr), (float) openingCabinetRow));

    // The index moved without a new state, so a factory row was picked: from 4 to 7, for instance,
    // the user cabinet is forgotten and row 7 plays. The first sync, where lastCabIndex is -1, and
    // the sync after a state was applied only take note of the index.
    if (! stateJustApplied && q != lastCabIndex && lastCabIndex >= 0)
    {
        if (tree.hasProperty (stateIds::cabIrUser))
            forgetCabinetChoice (tree);

        restoreUserCab (tree);
    }

    // Holds for one sync only; the next change of index counts as a pick again.
    stateJustApplied = false;
    lastCabIndex = q;

    // Read after the steps above, which may have changed the tree's choice.
    const auto source = cabSource();
    auto userBytes = std::atomic_load (&currentUserBytes);

    // Copied once per choice: the prepare path holds its own reference.
    if (source.stored == nullptr)
        userBytes.reset();
    else if (userBytes == nullptr || currentUserBytesKey != source.key)
        userBytes = std::make_shared<const juce::MemoryBlock> (*source.stored);

    currentUserBytesKey = source.key;
    // Published with an atomic store, since the reload off the message thread may read the pointer
    // at the same moment.
    std::atomic_store (&currentUserBytes, userBytes);
    setCabinetMissing (source.missing.isNotEmpty());
    const auto key = source.cabinetKey();
    // The exchange stands on the left so that it runs on each pass; on the right, a changed key
    // would skip it and leave the flag up for a needless reload.
    const auto changed = cabinetDirty.exchange (false) || key != lastAppliedCabKey;

    if (! changed)
        return;

    lastAppliedCabKey = key;

    if (source.missing.isNotEmpty())
    {
        stage.clearIr();
        setCabinetSource ({}, key, true, {});
    }
    else if (userBytes != nullptr)
    {
        // A response that the stage refuses leaves the previous one playing.
        (void) stage.loadIrFile (userBytes->getData(), userBytes->getSize());
        // The two parts go along only if this key came from an installed render; an imported file
        // or a restored one has none.
        setCabinetSource (userBytes, key, true, source.key == currentUserKey ? storedUserParts : nullptr);
    }
    else if (const auto ir = factoryIr (product, source.factoryIndex); ir.bytes != nullptr)
    {
        (void) stage.loadIrFile (ir.data(), ir.size());
        setCabinetSource (ir.bytes, key, true, {});
    }
    else if (product.isBass())
    {
        // A bass product with nothing to load falls silent here. For other products the stage
        // keeps its response, for example while a drawn cabinet is still being rendered.
        stage.clearIr();
        setCabinetSource ({}, key, true, {});
    }
}

void CabinetController::setCabinetSource (std::shared_ptr<const juce::MemoryBlock> bytes, const juce::String& key,
                                     bool fromUser, std::shared_ptr<const CabParts> parts)
{
    // Reloading the same cabinet leaves the record and its counter untouched, so the counter moves
    // only when the source really changes.
    if (cabinetSource.fromUser && fromUser && cabinetSource.key == key)
        return;

    ++cabinetSource.counter;
    cabinetSource.bytes = std::move (bytes);
    cabinetSource.fromUser = fromUser;
    cabinetSource.parts = std::move (parts);
    cabinetSource.key = key;
}

void CabinetController::noteStateApplied()
{
    // A render requested for the earlier state now finds a different serial and has to prove that
    // it is still wanted.
    ++loadSerial;
    // Runs before the missing flag is worked out, so a factory file that merely had to be loaded
    // is not reported as missing.
    ensureFactoryIr();
    setCabinetMissing (cabSource().missing.isNotEmpty());

    if (installedFromRender)
        cabinetDirty.exchange (true);

    // Tells the next sync that a different index came with the state and is no pick of the user's,
    // so the state's user cabinet is kept.
    stateJustApplied = true;
}

void CabinetController::setCabinetMissing (bool missing)
{
    // Atomic, because the reload off the message thread reads it too.
    cabinetMissing.store (missing);
    owner.muteCabinet (missing);
}
} // namespace tamsvik
