#include "support/FactoryFolder.h"

#include "cabinet/FactoryCabinets.h"
#include "cabinet/cabir/CabCatalog.h"
#include "cabinet/cabir/synth/PairRenderer.h"
#include "cabinet/ir/IrReader.h"
#include "core/Choices.h"
#include "core/folders/ProductFolders.h"
#include "core/prefs/Preferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using namespace tamsvik;

juce::File factory()
{
    return ProductFolders ("SorrelwickAmp", test::buildFactoryRoot()).factoryFolder();
}

std::set<juce::String> filesOnDisk (const juce::File& folder)
{
    std::set<juce::String> found;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        if (! file.isAChildOf (folder.getChildFile ("sets")))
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
    const std::set<juce::String> listed (lines.begin(), lines.end());
    EXPECT_EQ ((size_t) lines.size(), listed.size()) << "a line is listed twice";
    EXPECT_EQ (listed, filesOnDisk (folder));

    EXPECT_EQ (lines.size(), 3 + 31);
    EXPECT_EQ (lines.joinIntoString ("\n").upToFirstOccurrenceOf ("\nIRs/", false, false),
               "v4-copper-4ae0.tamsvikrig.zip\nv4-sheriff-ch1-82ab.tamsvikrig.zip\nv4-kraken-ch1-f7fc.tamsvikrig.zip");
}

TEST (FactoryContent, EveryImpulseResponseRowIsListedAndDecodesAsMono24BitAt48k)
{
    const auto folder = factory();
    const auto lines = readPresetSets (folder, "SorrelwickAmp");
    ASSERT_EQ (choices::cabinets.size(), (int) std::size (factoryIrPaths));

    for (int row = 0; row < choices::cabinets.size(); ++row)
    {
        const juce::String path = juce::String ("IRs/") + factoryIrPaths[row];
        SCOPED_TRACE (path.toStdString());

        // The file carries its row's display name: "11-red-giant" for "RED GIANT".
        const auto stem = juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
        EXPECT_EQ (stem.fromFirstOccurrenceOf ("-", false, false), choices::cabinets[row].toLowerCase().replaceCharacter (' ', '-'));
        EXPECT_TRUE (lines.contains (path));

        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.getChildFile (path).loadFileAsData (bytes));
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
        EXPECT_GT (peak, 0.1f);
        EXPECT_LE (peak, 1.0f);
    }
}

TEST (FactoryCabinetsSlow, TheTwelveGuitarCabinetsHaveTitlesAndRender)
{
    const auto& list = face::factoryCabinets (2);
    ASSERT_EQ (list.size(), 12u);
    for (const auto& entry : list)
    {
        SCOPED_TRACE (entry.label.toStdString());
        EXPECT_TRUE (entry.label.fromFirstOccurrenceOf (": ", false, false).trim().isNotEmpty());

        cabir::synth::PairRenderer renderer;
        const auto& table = CabCatalog::helpFor (CabCatalog::kindOf (entry.cabinet.box));
        const auto parts = renderer.renderFiltered (table, entry.cabinet.box, cabir::synth::pairOf (entry.cabinet), 16384, 48000.0);
        ASSERT_FALSE (parts.mix.empty());
        double energy = 0.0;
        for (auto sample : parts.mix)
        {
            ASSERT_TRUE (std::isfinite (sample));
            energy += (double) sample * sample;
        }
        EXPECT_GT (energy, 1.0e-3);
    }
}
} // namespace
