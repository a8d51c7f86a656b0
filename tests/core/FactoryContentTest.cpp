/*
 * Tests the built factory content, from the files on disk up to the running processor. The first
 * group compares the set list with the folder, decodes the impulse responses and demo clips and
 * renders the guitar cabinets. The next opens the device packages through a DeviceLibrary and
 * measures their captures. The last drives whole processors on the intact folder, on damaged
 * copies of it and on an old project's state. Tests that play audio call prepareToPlay first and
 * then tick the processor until its capture is in place, as the sound would otherwise be measured
 * while a channel is still changing.
 */
#include "BuiltFactory.h"
#include "TestProduct.h"
#include "support/FactoryFolder.h"
#include "support/GuitarRiff.h"
#include "support/Levels.h"
#include "support/TestFolders.h"

#include "cabinet/FactoryCabinets.h"
#include "cabinet/cabir/CabCatalog.h"
#include "cabinet/cabir/synth/PairRenderer.h"
#include "cabinet/ir/IrReader.h"
#include "capture/device/DeviceLibrary.h"
#include "core/ChannelSet.h"
#include "core/ParameterIds.h"
#include "core/ParameterLayout.h"
#include "core/Choices.h"
#include "core/folders/ProductFolders.h"
#include "core/prefs/Preferences.h"
#include "core/state/StateIds.h"
#include "nam/GetDsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace
{
using namespace tamsvik;

// The tests share this folder and only read from it; DamagedFactory does its damage on a copy.
juce::File factory()
{
    return ProductFolders ("SorrelwickAmp", test::buildFactoryRoot()).factoryFolder();
}

// Gives paths relative to the folder with forward slashes on every platform, since the set list
// writes them that way. The set drops the order in which the disk returns the files.
std::set<juce::String> filesOnDisk (const juce::File& folder)
{
    std::set<juce::String> found;
    // The set list names the devices and impulse responses, not the face art, the demo clips or the licences.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        if (! file.isAChildOf (folder.getChildFile ("sets")) && ! file.isAChildOf (folder.getChildFile ("Faces"))
            && ! file.isAChildOf (folder.getChildFile ("Demo")) && ! file.isAChildOf (folder.getChildFile ("Licences")))
            found.insert (file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
    return found;
}

// The factory impulse responses by row of the "cab_ir" choice.
const char* const factoryIrPaths[] = {
    "Other/01-cookie-monster.wav", "Other/02-darth-genocider.wav", "Other/03-kitten-slayer.wav",
    "Other/04-kaiju-tamer.wav", "Other/05-iceburn-suicide.wav", "Other/06-vertical-lip-stabber.wav",
    "Other/07-manslaughter-joe.wav", "Other/08-big-bubba.wav", "Other/09-devils-cunnilingus.wav",
    "Other/10-october-32th.wav", "Other/11-wumbo.wav", "Other/12-world-collider.wav",
    "Other/13-cannibal-choir.wav", "Other/14-cathode-ray-fleshburn.wav", "Other/15-impaler-jim.wav",
    "Other/16-nacho-guacamole.wav", "Other/17-pickle-punisher.wav", "Other/18-wasabi-warrior.wav",
    "Other/19-pesto-paladin.wav", "Other/20-don-spinacio.wav", "Other/21-kill-dill.wav",
    "Orange PPC212V/02-dark-matter.wav", "Orange PPC212V/03-ion-cavity.wav", "Orange PPC212V/04-event-horizon.wav",
    "Orange PPC212V/06-coronal-flare.wav", "Orange PPC212V/07-brown-dwarf.wav", "Orange PPC212V/08-accretion-gap.wav",
    "Orange PPC212V/09-dust-cloud.wav", "Orange PPC212V/10-blue-shift.wav", "Orange PPC212V/11-red-giant.wav",
    "Orange PPC212V/12-pulsar-beam.wav",
};

TEST (FactoryContent, TheSetListNamesExactlyWhatIsOnDisk)
{
    const auto folder = factory();
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    const auto lines = readPresetSets (folder, "SorrelwickAmp");
    // Sets compare content without order and would hide a repeated line, so the sizes are compared
    // first and the order of the device lines is checked separately below.
    const std::set<juce::String> listed (lines.begin(), lines.end());
    EXPECT_EQ ((size_t) lines.size(), listed.size()) << "a line is listed twice";
    EXPECT_EQ (listed, filesOnDisk (folder));

    // Three device packages and 31 impulse responses, one for each row of the cabinet choice.
    EXPECT_EQ (lines.size(), 3 + 31);
    // Takes the text before the first impulse response line, so the three packages must open the
    // list and stand in this order. FactoryDevices expects the library to return them in the same
    // one.
    EXPECT_EQ (lines.joinIntoString ("\n").upToFirstOccurrenceOf ("\nIRs/", false, false),
               "v4-copper-4ae0.tamsvikrig.zip\nv4-sheriff-ch1-82ab.tamsvikrig.zip\nv4-kraken-ch1-f7fc.tamsvikrig.zip");
}

TEST (FactoryContent, EveryImpulseResponseRowIsListedAndDecodesAsMono24BitAt48k)
{
    const auto folder = factory();
    const auto lines = readPresetSets (folder, "SorrelwickAmp");
    // The loop indexes factoryIrPaths by row of the choice, so unequal lengths must stop the test
    // before it reads past the array.
    ASSERT_EQ (choices::cabinets.size(), (int) std::size (factoryIrPaths));

    for (int row = 0; row < choices::cabinets.size(); ++row)
    {
        // The number in a file name is not its row: row 21 is "02-dark-matter" and row 29 is
        // "11-red-giant", because the second folder starts at row 21 and skips some numbers.
        const juce::String path = juce::String ("IRs/") + factoryIrPaths[row];
        SCOPED_TRACE (path.toStdString());

        // The file carries its row's display name: "11-red-giant" for "RED GIANT".
        const auto stem = juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
        // Cuts at the first dash only, so "11-red-giant" leaves "red-giant" with its inner dash,
        // which is what "RED GIANT" becomes in lower case with dashes for spaces.
        EXPECT_EQ (stem.fromFirstOccurrenceOf ("-", false, false), choices::cabinets[row].toLowerCase().replaceCharacter (' ', '-'));
        EXPECT_TRUE (lines.contains (path));

        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.getChildFile (path).loadFileAsData (bytes));
        // The reader shows the format as stored in the file; readIrFile below goes on to the
        // samples, so both ways of opening the bytes are exercised.
        const auto reader = decodeIrFile (bytes.getData(), bytes.getSize());
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, 48000.0);

        DecodedIr decoded;
        ASSERT_TRUE (readIrFile (bytes.getData(), bytes.getSize(), decoded));
        float peak = 0.0f;
        for (auto sample : decoded.samples)
            peak = std::max (peak, std::abs (sample));
        // The peak must be clearly above silence and must not pass full scale.
        EXPECT_GT (peak, 0.1f);
        EXPECT_LE (peak, 1.0f);
    }
}

// The demo clips: every title of the guitar list has its file, a loop of a few
// seconds at the level of a guitar played into an interface, never silent for long.
TEST (FactoryContent, EveryDemoClipIsThereAndPlaysAtAGuitarsLevel)
{
    const auto& list = demoLoops (false);
    const auto folder = factory().getChildFile (list.folder);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& loop : list.loops)
    {
        SCOPED_TRACE (loop.fileName.toStdString());
        // The reader is null both for a missing file and for one that no registered format can
        // decode, so the check below covers the two cases.
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.getChildFile (loop.fileName)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        const auto seconds = (double) reader->lengthInSamples / reader->sampleRate;
        EXPECT_GT (seconds, 4.0);
        EXPECT_LT (seconds, 16.0);

        juce::AudioBuffer<float> clip (1, (int) reader->lengthInSamples);
        // Only the left channel is asked for, which is all that a mono clip holds.
        ASSERT_TRUE (reader->read (&clip, 0, clip.getNumSamples(), 0, true, false));
        const auto peakDb = juce::Decibels::gainToDecibels (clip.getMagnitude (0, clip.getNumSamples()));
        EXPECT_GT (peakDb, -12.0f);
        EXPECT_LT (peakDb, -6.0f);

        // No half second of the loop is near silence, but for the lead lines' rests.
        int quietWindows = 0;
        // Half a second at the 48 kHz checked above.
        const auto window = 24000;
        // The windows do not overlap and a remainder shorter than one window is not looked at: a
        // clip of 5.3 s has 254400 samples, which gives ten windows and leaves 14400 samples over.
        for (int start = 0; start + window <= clip.getNumSamples(); start += window)
            quietWindows += clip.getRMSLevel (0, start, window) < juce::Decibels::decibelsToGain (-50.0f) ? 1 : 0;
        // Two quiet windows, one second in total, are allowed for the rests.
        EXPECT_LE (quietWindows, 2);
    }
}

TEST (FactoryCabinetsSlow, TheTwelveGuitarCabinetsHaveTitlesAndRender)
{
    const auto& list = face::factoryCabinets (2);
    ASSERT_EQ (list.size(), 12u);
    for (const auto& entry : list)
    {
        SCOPED_TRACE (entry.label.toStdString());
        // The title is the text after ": ". A label without that separator yields an empty string
        // and fails as well.
        EXPECT_TRUE (entry.label.fromFirstOccurrenceOf (": ", false, false).trim().isNotEmpty());

        cabir::synth::PairRenderer renderer;
        const auto& table = CabCatalog::helpFor (CabCatalog::kindOf (entry.cabinet.box));
        const auto parts = renderer.renderFiltered (table, entry.cabinet.box, cabir::synth::pairOf (entry.cabinet), 16384, 48000.0);
        ASSERT_FALSE (parts.mix.empty());
        double energy = 0.0;
        for (auto sample : parts.mix)
        {
            // Stops at the first infinite or undefined sample, which would make the energy sum
            // meaningless.
            ASSERT_TRUE (std::isfinite (sample));
            energy += (double) sample * sample;
        }
        // The sum of squares only has to rule out a silent render; it says nothing about the
        // cabinet's loudness.
        EXPECT_GT (energy, 1.0e-3);
    }
}
} // namespace

namespace
{
using namespace tamsvik;

// Pairs the factory folder and its set list with a user folder the caller keeps empty, so that no
// device of a user can change the count or the order. The caller holds the temporary folder for as
// long as it uses the library.
device::DeviceLibrary factoryLibrary (const juce::File& emptyUserFolder)
{
    return device::DeviceLibrary (device::DeviceLibrary::keepAll, factory(), emptyUserFolder,
                                  readPresetSets (factory(), "SorrelwickAmp"));
}

// Returns the first pack with this key, or null when there is none. The pointer leads into the
// library's own list, so use it only while the library lives.
const device::DeviceLibrary::Pack* findDevice (const device::DeviceLibrary& library, const juce::String& key)
{
    for (const auto& pack : library.packs())
        if (pack.key == key)
            return &pack;
    return nullptr;
}

/** The capture a channel opens on: the gain knob at its middle position. */
std::string openingCapture (const std::string& boost)
{
    // "on" gives "gain-5-boost-on.nam"; 5 is the middle of the captured gain positions 0, 5 and
    // 10.
    return "gain-5-boost-" + boost + ".nam";
}

TEST (FactoryDevices, TheLibraryFindsTheThreeDevicesInFamilyOrder)
{
    test::TemporaryFolder user;
    const auto library = factoryLibrary (user.get());
    // Stops here on a wrong count, because the loop below indexes the packs directly.
    ASSERT_EQ (library.size(), 3);

    const char* const keys[] = { "v4-copper-4ae0", "v4-sheriff-ch1-82ab", "v4-kraken-ch1-f7fc" };
    for (int i = 0; i < 3; ++i)
    {
        const auto& pack = library.packs()[(size_t) i];
        SCOPED_TRACE (keys[i]);
        EXPECT_EQ (pack.key, keys[i]);
        EXPECT_EQ (pack.name, keys[i]);
        EXPECT_TRUE (pack.isFactory && pack.isZip);
        EXPECT_EQ (pack.gearClass, 1);
        EXPECT_EQ (pack.familyId, "sorrelwick-factory-v4");

        // One capture stage with a "Boost" switch, a gain knob captured at three
        // positions, and the Bass, Mid and Treble bands.
        ASSERT_EQ (pack.rig.chain.size(), 1u);
        const auto& stage = pack.rig.chain.front();
        ASSERT_EQ (stage.models.controls.size(), 2u);
        const auto& boost = stage.models.controls[0];
        EXPECT_EQ (boost.name, "Boost");
        EXPECT_EQ (boost.role, quorvane::rigplayer::ControlRole::boost);
        EXPECT_EQ (boost.values, (std::vector<std::string> { "off", "on" }));
        const auto& gain = stage.models.controls[1];
        EXPECT_EQ (gain.name, "Gain");
        EXPECT_EQ (gain.role, quorvane::rigplayer::ControlRole::gain);
        EXPECT_EQ (gain.sweep, 10);
        EXPECT_EQ (gain.values, (std::vector<std::string> { "0", "5", "10" }));
        EXPECT_EQ (gain.labels, gain.values);
        // One file for each combination of settings: two boost values times three gain positions.
        EXPECT_EQ (stage.models.modelFiles.size(), 6u);

        // The stage's gain is the operating control the drive knob moves; its tone
        // stack gives the channel strip's knobs, each starting in the middle, and
        // "Boost" is its switch.
        ASSERT_EQ (pack.stages.size(), 1u);
        const auto& controls = pack.stages.front().controls;
        // Gain and the three tone bands. "Boost" is not among them; it appears as a selector
        // further down.
        ASSERT_EQ (controls.size(), 4u);
        EXPECT_EQ (controls.front().name, "Gain");
        EXPECT_TRUE (controls.front().operatingPoint);
        // The result leaves out the operating control, which comes first, so knob k here matches
        // control k + 1 of the stage.
        const auto knobs = device::knobControlsOf (pack.stages, true);
        ASSERT_EQ (knobs.size(), 3u);
        for (size_t k = 0; k < knobs.size(); ++k)
        {
            EXPECT_EQ (knobs[k].name, controls[k + 1].name);
            EXPECT_FALSE (knobs[k].operatingPoint);
            EXPECT_EQ (knobs[k].steps, 10);
            EXPECT_EQ (knobs[k].defaultLabel, "5");
        }
        ASSERT_EQ (pack.stages.front().selectors.size(), 1u);
        EXPECT_EQ (pack.stages.front().selectors.front().name, "Boost");
        const char* const toneNames[] = { "Bass", "Mid", "Treble" };
        ASSERT_EQ (stage.tones.size(), 3u);
        for (size_t t = 0; t < 3; ++t)
        {
            EXPECT_EQ (stage.tones[t].name, toneNames[t]);
            EXPECT_EQ (stage.tones[t].sweptBands.size(), 1u);
        }
    }
}

// Each channel plays its capture with its forced "Boost" setting, all six at about one
// loudness and each "Turbo" channel, lifted by the boost stage, hotter than its base channel.
TEST (FactoryDevices, EachChannelsBoostPicksItsCaptureAtMatchedLoudness)
{
    // An empty user folder, so a capture id can only be found among the factory devices.
    test::TemporaryFolder user;
    const auto library = factoryLibrary (user.get());
    const auto riff = test::guitarRiff();
    std::vector<double> levels;
    const auto& set = channels::sorrelwickChannels();
    // The channel set may carry its own boost; without one the layout's default applies.
    const auto boostStageDb = set.boostDb.value_or (LayoutDefaults {}.boostDb);

    for (const auto& channel : set.channels)
    {
        SCOPED_TRACE (channel.name);
        const auto* pack = findDevice (library, channel.captureId);
        ASSERT_NE (pack, nullptr);
        // The settings below are written under the literal name "Boost", so a channel that
        // switches something else must stop the test here.
        ASSERT_STREQ (channel.switchName, "Boost");

        // The gain knob starts in the middle, at its captured position 5.
        const auto& models = pack->rig.chain.front().models;
        // Starts from the defaults so that the gain has a value as well, then replaces only the
        // switch. findModelFile is given a complete set of settings this way.
        auto settings = quorvane::rigplayer::defaultSettingsOf (models);
        settings["Boost"] = channel.switchValue;
        const auto* chosen = models.findModelFile (settings);
        ASSERT_NE (chosen, nullptr);
        EXPECT_EQ (chosen->file, openingCapture (channel.switchValue));

        const auto bytes = device::readPackageEntry (*pack, chosen->file);
        // The last argument turns exceptions off, so malformed text gives a discarded document
        // instead of a throw.
        const auto document = nlohmann::json::parse (static_cast<const char*> (bytes.getData()),
                                                     static_cast<const char*> (bytes.getData()) + bytes.getSize(), nullptr, false);
        const auto model = nam::get_dsp (document);
        ASSERT_NE (model, nullptr);
        // Prepares the model for blocks of at most 512 samples, the size the loop below keeps to.
        model->Reset (48000.0, 512);
        std::vector<float> output (riff.size());
        for (size_t start = 0; start < riff.size(); start += 512)
        {
            const float* in[] = { riff.data() + start };
            float* out[] = { output.data() + start };
            // The last block may be shorter: the smaller of 512 and what is left keeps the model
            // inside both buffers.
            model->process (in, out, (int) std::min<size_t> (512, riff.size() - start));
        }
        // The player brings a capture with a loudness to -18 dB, then adds its output_db;
        // the device's Boost switch engages the processor's boost stage.
        ASSERT_TRUE (model->HasLoudness());
        // Compares the text itself, so the boost is added only for channels whose switch is "on".
        const auto boosted = juce::String (channel.switchValue) == "on";
        // Works out the level the player would reach without running it. A capture measured at -20
        // dB with a loudness of -22 is raised by 4 dB to -16, and its own output level and the
        // boost are added to that.
        levels.push_back (test::rmsDb (output) - 18.0 - model->GetLoudness() + chosen->outputDb
                          + (boosted ? boostStageDb : 0.0f));
    }

    // The search for the extremes and the pairs below need all six levels in channel order.
    ASSERT_EQ (levels.size(), 6u);
    const auto [quietest, loudest] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_LT (*loudest - *quietest, 6.0);
    // Channels come in pairs, the base at 0, 2 and 4 and its "Turbo" right after it.
    for (size_t base = 0; base < 6; base += 2)
        EXPECT_GT (levels[base + 1], levels[base]) << channels::sorrelwickChannels().channels[base].name;
}

using test::productOnBuiltFactory;

// One block size for preparing and for playing, so processBlock is never given more samples than
// prepareToPlay announced.
constexpr int hostBlock = 512;

/** Runs the riff through the processor in host blocks and returns channel 0 of its output. */
std::vector<float> playThrough (AmpProcessor& processor, const std::vector<float>& riff)
{
    return test::playRiff (processor, riff, hostBlock);
}

/** Ticks the processor until its captured block plays the channel's capture file alone. */
::testing::AssertionResult settleOn (AmpProcessor& processor, const juce::String& captureId, const std::string& file)
{
    auto& block = processor.getCapturedBlock();
    // Gives loading up to 20 seconds, so a capture that never arrives fails the test instead of
    // hanging it.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    juce::AudioBuffer<float> silence (2, hostBlock);
    juce::MidiBuffer midi;

    for (;;)
    {
        processor.tick();
        // Lets the message thread deliver pending callbacks for about 2 ms; a test has no running
        // message loop that would do it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        // processBlock writes its output into the same buffer, so it has to be cleared or the last
        // output would become the next input.
        silence.clear();
        processor.processBlock (silence, midi);

        const auto position = block.slotPosition();
        // The position tells how far the block has moved between its two slots. At 0.7 slot 1 is
        // the one checked, but the test below accepts only exactly 0 or 1, when a single slot is
        // heard.
        const auto slot = position >= 0.5f ? 1 : 0;
        if (block.currentKey == captureId && block.slotKey (slot) == file && (position == 0.0f || position == 1.0f))
            return ::testing::AssertionSuccess();
        // The failure text names both slots and the position, which shows whether the wrong file
        // was loaded or the change just did not finish.
        if (juce::Time::getMillisecondCounter() > deadline)
            return ::testing::AssertionFailure() << "plays " << block.currentKey << " " << block.slotKey (0) << " / "
                                                 << block.slotKey (1) << " at " << position;
    }
}

TEST (FreshProcessor, OpensOnCleanWithCopperAndNothingMissing)
{
    auto processor = test::makeProcessor (productOnBuiltFactory());
    auto& state = processor->getParameterState();

    auto* channel = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter ("zurer_channel"));
    // The cast gives null when the parameter is missing and also when it is not a choice.
    ASSERT_NE (channel, nullptr);
    EXPECT_EQ (channel->getCurrentChoiceName(), "Clean");

    const auto& devices = processor->getCapturedBlock().devices;
    ASSERT_EQ (devices.size(), 3u);
    auto* device = state.getParameter (ids::preampDevice);
    ASSERT_NE (device, nullptr);
    // Parameters keep their default between 0 and 1. Converting it back can land slightly off a
    // whole number, so it is rounded to an index instead of cut off.
    const auto defaultIndex = (int) std::lround (device->convertFrom0to1 (device->getDefaultValue()));
    ASSERT_TRUE (juce::isPositiveAndBelow (defaultIndex, (int) devices.size()));
    EXPECT_EQ (devices[(size_t) defaultIndex].key, "v4-copper-4ae0");
    // The raw value is already the index, so this checks that a fresh processor really stands on
    // the default.
    EXPECT_EQ ((int) std::lround (state.getRawParameterValue (ids::preampDevice)->load()), defaultIndex);

    // Has to come before settleOn, which calls processBlock.
    processor->prepareToPlay (48000.0, hostBlock);
    ASSERT_TRUE (settleOn (*processor, "v4-copper-4ae0", openingCapture ("off")));
    EXPECT_EQ (processor->bannerText(), juce::String());
}

// Each channel plays its own capture with its forced "Boost" setting at a guitar's level,
// all six within 6 dB and each "Turbo" hotter than its base channel, none shows the
// missing-file note, and no two channels sound alike.
TEST (FreshProcessorSlow, EachChannelPlaysItsCaptureAndChangesTheSound)
{
    auto processor = test::makeProcessor (productOnBuiltFactory());
    processor->prepareToPlay (48000.0, hostBlock);
    auto* channel = processor->getParameterState().getParameter ("zurer_channel");
    ASSERT_NE (channel, nullptr);

    const auto riff = test::guitarRiff();
    const auto& rows = channels::sorrelwickChannels().channels;
    std::vector<std::vector<float>> outputs;
    std::vector<double> levels;

    for (size_t index = 0; index < rows.size(); ++index)
    {
        SCOPED_TRACE (rows[index].name);
        // The setter expects a value between 0 and 1, so the channel index is converted first.
        channel->setValueNotifyingHost (channel->convertTo0to1 ((float) index));
        // Waits until the new capture plays alone; otherwise the previous channel's sound would
        // still be mixed into the measurement.
        ASSERT_TRUE (settleOn (*processor, rows[index].captureId, openingCapture (rows[index].switchValue)));
        EXPECT_EQ (processor->bannerText(), juce::String());

        playThrough (*processor, riff); // lets the channel's delay and reverb fill
        outputs.push_back (playThrough (*processor, riff));
        levels.push_back (test::rmsDb (outputs.back()));
        // Absolute limits for each channel. The spread below could be small even if all six were
        // far too quiet.
        EXPECT_GE (levels.back(), -24.0);
        EXPECT_LE (levels.back(), -12.0);
    }

    const auto [quietest, loudest] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_LT (*loudest - *quietest, 6.0);
    for (size_t base = 0; base < rows.size(); base += 2)
        EXPECT_GT (levels[base + 1], levels[base]) << rows[base].name;

    // Visits each pair once, 15 for six channels, and never compares a channel with itself.
    for (size_t a = 0; a < outputs.size(); ++a)
        for (size_t b = a + 1; b < outputs.size(); ++b)
        {
            std::vector<float> difference (riff.size());
            for (size_t i = 0; i < riff.size(); ++i)
                difference[i] = outputs[a][i] - outputs[b][i];
            // The difference may lie at most 20 dB below the quieter of the two: for channels at
            // -16 and -18 dB it has to be above -38 dB.
            EXPECT_GT (test::rmsDb (difference), std::min (levels[a], levels[b]) - 20.0)
                << rows[a].name << " and " << rows[b].name << " sound alike";
        }
}
// A factory folder that is there but damaged or partly missing: a new project falls
// back on what is left and plays; a project that names the opening device gets the
// missing-file banner. The opening cabinet is rendered, so no impulse response is missed.
TEST (DamagedFactory, OpensWithTheBannerAndItsFallBacks)
{
    // One way to harm a copy of the factory folder, with what a reopened project must then report.
    struct Damage
    {
        const char* what;
        // True when the saved project's opening device can no longer be read, so that the banner
        // has to name it.
        bool projectMissesAFile;
        // Receives the copied factory folder, never the shared one.
        std::function<void (const juce::File&)> apply;
    };

    const auto openingPackage = [] (const juce::File& folder) { return folder.getChildFile ("v4-copper-4ae0.tamsvikrig.zip"); };
    const Damage damages[] = {
        { "the opening device's package cut short", true, [&] (const juce::File& folder)
          {
              juce::MemoryBlock bytes;
              ASSERT_TRUE (openingPackage (folder).loadFileAsData (bytes));
              // A zip keeps its directory at the end, so the first half of the file still looks
              // like a package but has lost its list of entries.
              ASSERT_TRUE (openingPackage (folder).replaceWithData (bytes.getData(), bytes.getSize() / 2));
          } },
        { "the opening device's package not a zip", true, [&] (const juce::File& folder) { ASSERT_TRUE (openingPackage (folder).replaceWithText ("PK not really")); } },
        { "the opening device's package gone", true, [&] (const juce::File& folder) { ASSERT_TRUE (openingPackage (folder).deleteFile()); } },
        { "no impulse responses", false, [] (const juce::File& folder) { ASSERT_TRUE (folder.getChildFile ("IRs").deleteRecursively()); } },
        { "an empty folder", true, [] (const juce::File& folder)
          {
              // Lists only the top level, as each child is deleted with all it contains. The
              // "sets" folder goes too, so no set list remains either.
              for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
                  ASSERT_TRUE (child.deleteRecursively());
          } },
    };

    const auto riff = test::guitarRiff();

    // A project saved on the intact factory folder, with the opening device and cabinet.
    juce::MemoryBlock savedProject;
    {
        // Lives only in this scope, so the intact processor is gone before any damaged one is
        // made. It settles before saving, so the project is stored with the opening capture in
        // place.
        auto intact = test::makeProcessor (productOnBuiltFactory());
        intact->prepareToPlay (48000.0, hostBlock);
        ASSERT_TRUE (settleOn (*intact, "v4-copper-4ae0", openingCapture ("off")));
        intact->getStateInformation (savedProject);
    }

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.what);
        test::TemporaryFolder root;
        // A new copy for each case keeps the damages from adding up and leaves the shared folder
        // whole.
        ASSERT_TRUE (test::buildFactoryRoot().copyDirectoryTo (root.get()));
        const auto folder = ProductFolders ("SorrelwickAmp", root.get()).factoryFolder();
        // Makes sure the copy has arrived where the product looks for it; otherwise a case could
        // pass on a folder that was empty from the start.
        ASSERT_TRUE (folder.getChildFile ("sets").isDirectory());
        damage.apply (folder);

        auto product = test::sorrelwickProduct();
        // Sends this product to the damaged copy instead of the shared factory root.
        product.factoryRoot = root.get();
        auto processor = test::makeProcessor (product);
        processor->prepareToPlay (48000.0, hostBlock);

        // Unlike settleOn it has no capture to wait for, as the fallback differs from case to
        // case. It therefore runs a fixed 100 rounds, 51200 samples or a little over a second of
        // sound.
        const auto settle = [&processor]
        {
            juce::AudioBuffer<float> silence (2, hostBlock);
            juce::MidiBuffer midi;
            for (int tick = 0; tick < 100; ++tick)
            {
                processor->tick();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
                silence.clear();
                processor->processBlock (silence, midi);
            }
        };
        const auto finite = [] (const std::vector<float>& output)
        {
            return std::all_of (output.begin(), output.end(), [] (float x) { return std::isfinite (x); });
        };

        settle();
        // Played before any state is loaded, so this is what a new project gives on the damaged
        // folder.
        const auto fresh = playThrough (*processor, riff);
        EXPECT_TRUE (finite (fresh));
        // Holds for the empty folder too: something audible has to play even when no factory file
        // is left.
        EXPECT_GT (test::rmsDb (fresh), -40.0) << "a new project falls back on a device that plays";
        // A new project names no file that could be missing, so nothing is reported.
        EXPECT_EQ (processor->bannerText(), juce::String());

        // The saved project asks for the opening device by name, which a new one does not. It goes
        // into the same processor, which then needs time to settle again.
        processor->setStateInformation (savedProject.getData(), (int) savedProject.getSize());
        settle();
        EXPECT_TRUE (finite (playThrough (*processor, riff)));
        // Checks both directions: with only the impulse responses gone, the banner must not name
        // the device.
        EXPECT_EQ (processor->bannerText().contains ("v4-copper-4ae0"), damage.projectMissesAFile) << processor->bannerText();
    }
}

// A project of the time when DARK MATTER opened new projects and its file was the
// user cabinet: it now opens on RED GIANT, whose factory file becomes the user cabinet.
TEST (FreshProcessor, AnOldOpeningCabinetFileBecomesTheNewOnesBytes)
{
    auto processor = test::makeProcessor (productOnBuiltFactory());
    // Builds the old state by hand, with just the entries the test looks at.
    juce::ValueTree state (stateIds::state);
    juce::ValueTree cabIr ("PARAM");
    cabIr.setProperty ("id", ids::cabIr, nullptr);
    // Row 21 of the choice is DARK MATTER. The same row is stored as "cab_opening" below, so the
    // project still stands on the cabinet it opened with.
    cabIr.setProperty ("value", 21, nullptr);
    state.appendChild (cabIr, nullptr);
    state.setProperty ("cab_opening", 21, nullptr);
    state.setProperty (stateIds::cabIrName, "02-dark-matter", nullptr);
    state.setProperty (stateIds::cabIrFrom, "Orange PPC212V/02-dark-matter.wav", nullptr);

    // Changes the tree in place and stores the new file's bytes in the processor's embedded
    // impulse responses.
    processor->migrateOpeningCab (state);

    // A ValueTree is a handle to shared data, so cabIr shows the change made through its parent.
    // Row 29 is RED GIANT.
    EXPECT_EQ ((int) cabIr.getProperty ("value"), 29);
    EXPECT_EQ (state.getProperty (stateIds::cabIrName).toString(), "11-red-giant");
    EXPECT_EQ (state.getProperty (stateIds::cabIrFrom).toString(), "Orange PPC212V/11-red-giant.wav");

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (factory().getChildFile ("IRs/Orange PPC212V/11-red-giant.wav").loadFileAsData (onDisk));
    // The state above sets no cabIrUser, so the key must come from the migration and lead to an
    // entry that exists.
    const auto* stored = processor->getEmbeddedIrs().find (state.getProperty (stateIds::cabIrUser).toString());
    ASSERT_NE (stored, nullptr);
    // Byte for byte the factory file, not a decoded or converted form of it.
    EXPECT_EQ (*stored, onDisk);
}
} // namespace
