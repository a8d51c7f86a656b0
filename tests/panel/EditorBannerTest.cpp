// The missing-file banner the face lays over itself: what it says, when it
// shows and for which products.
#include "TestFace.h"

#include "core/devices/DeviceScan.h"
#include "core/state/StateIds.h"
#include "core/ui/MissingFileBanner.h"
#include "support/FactoryFolder.h"
#include "core/ProcessorDriving.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;

// One row of the table. An empty key or name leaves that part of the state untouched, and an empty
// expected text means that the banner stays hidden.
struct BannerCase
{
    const char* deviceKey;
    const char* cabinetName;
    const char* expected;
};

class EditorBanner : public ::testing::TestWithParam<BannerCase>
{
};

/** This product with the face on a blank picture as its editor. */
const Product& productWithEditor()
{
    // Built once and shared by the tests. It is a changed copy, so the product that
    // sorrelwickProduct returns keeps its own editor.
    static const Product product = []
    {
        auto copy = test::sorrelwickProduct();
        copy.makeEditor = [] (AmpProcessor& p) -> juce::AudioProcessorEditor*
        {
            return new face::Console (p, std::make_unique<face::BlankPicture>(), test::testPlaces(), face::Look {});
        };
        return copy;
    }();
    return product;
}

// Searches the direct children only, and gives null when the editor has no banner, which the
// product test below relies on.
const ui::MissingFileBanner* bannerOf (const juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* banner = dynamic_cast<const ui::MissingFileBanner*> (child))
            return banner;

    return nullptr;
}

TEST_P (EditorBanner, NamesTheMissingFile)
{
    const auto& c = GetParam();
    // This processor only supplies a complete state tree to edit. The edited state is then loaded
    // into a second, fresh processor, as a host does when it opens a project.
    auto source = test::makeProcessor();
    auto tree = source->getParameterState().copyState();

    if (*c.deviceKey != 0)
        tree.setProperty ("preamp_device_dev", c.deviceKey, nullptr);

    if (*c.cabinetName != 0)
    {
        tree.setProperty (stateIds::cabIrUser, "0123456789abcdef-99", nullptr);
        tree.setProperty (stateIds::cabIrName, c.cabinetName, nullptr);
    }

    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), bytes);

    auto processor = test::makeProcessor (productWithEditor());
    processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
    // Lets messages already queued run before the text is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The expected text holds UTF-8 quotation marks, and juce::String's plain constructor for char
    // pointers is meant for ASCII, so the encoding is named here.
    const juce::String expected (juce::CharPointer_UTF8 (c.expected));
    EXPECT_EQ (processor->bannerText(), expected);

    // The editor shows it over itself, framed in red.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    const auto* banner = bannerOf (*editor);
    ASSERT_NE (banner, nullptr);
    // The banner exists in every case; with nothing missing it is empty and invisible rather than
    // absent.
    EXPECT_EQ (banner->getText(), expected);
    EXPECT_EQ (banner->isVisible(), expected.isNotEmpty());

    if (expected.isNotEmpty())
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        // The middle of the banner's top edge lies on its frame. The banner is a direct child of
        // the editor, so its bounds are already in the snapshot's coordinates.
        const auto frame = image.getPixelAt (banner->getBounds().getCentreX(), banner->getY());
        EXPECT_GT (frame.getRed(), 150);
        EXPECT_LT (frame.getGreen(), 150);
    }

    // The processor keeps a pointer to its active editor, so it must be told before the unique_ptr
    // deletes the editor at the end of the scope.
    processor->editorBeingDeleted (editor.get());
}

// The third row misses both files and expects the channel's text alone, so the device comes before
// the cabinet. A hex escape takes in every hex digit that follows: a name starting with a digit or
// a letter from a to f would need its literal split after \x9c.
INSTANTIATE_TEST_SUITE_P (
    MissingFiles, EditorBanner,
    ::testing::Values (
        BannerCase { "v4-absent-0000", "",
                     "This project uses \xe2\x80\x9cv4-absent-0000\xe2\x80\x9d, which is not on this computer. Ask whoever "
                     "sent the project for it, or choose another channel." },
        BannerCase { "", "Room 4x12",
                     "This project uses \xe2\x80\x9cRoom 4x12\xe2\x80\x9d, which is not on this computer. Ask whoever "
                     "sent the project for it, or choose another cabinet." },
        BannerCase { "v4-absent-0000", "Room 4x12",
                     "This project uses \xe2\x80\x9cv4-absent-0000\xe2\x80\x9d, which is not on this computer. Ask whoever "
                     "sent the project for it, or choose another channel." },
        BannerCase { "", "", "" }));

TEST (EditorBannerChoice, ChoosingAChannelWhoseCaptureIsInstalledHidesTheBannerWithinAQuarterSecond)
{
    auto processor = test::makeProcessor (productWithEditor());
    // Gives the processor the rigs of the build's factory folder, so the channel picked later has
    // an installed capture to find.
    processor->getCapturedBlock().devices
        = device::scanDevices ("SorrelwickAmp", device::DeviceLibrary::keepAll, test::buildFactoryRoot()).packs();
    ASSERT_FALSE (processor->getCapturedBlock().devices.empty()) << "the build's factory folder holds no rigs";

    auto tree = processor->getParameterState().copyState();
    // Starts from a missing device, so the banner is up before the channel changes.
    tree.setProperty ("preamp_device_dev", "v4-absent-0000", nullptr);
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), bytes);
    processor->setStateInformation (bytes.getData(), (int) bytes.getSize());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    const auto* banner = bannerOf (*editor);
    ASSERT_NE (banner, nullptr);
    ASSERT_TRUE (banner->isVisible());

    // The user picks "Crunch"; the processor's own timer does the rest.
    auto* channel = processor->getParameterState().getParameter ("zurer_channel");
    ASSERT_NE (channel, nullptr);
    // Parameters take values from 0 to 1 from the host, so the plain channel value 2 is converted
    // first.
    channel->setValueNotifyingHost (channel->convertTo0to1 (2.0f));
    ASSERT_TRUE (test::runUntil ([&] { return processor->bannerText().isEmpty(); }));
    // The clock starts when the processor's text is already empty, so the limit below measures
    // only how long the banner takes to notice.
    const auto cleared = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (test::runUntil ([&] { return ! banner->isVisible(); }));
    // One poll of the banner, with room for a busy machine's timer jitter.
    EXPECT_LE (juce::Time::getMillisecondCounter() - cleared, 250u + 100u);

    processor->editorBeingDeleted (editor.get());
}

TEST (EditorBannerProducts, OnlyAProductWithAChannelEngineGetsOne)
{
    // Differs from the product above only in its name and its missing engine, so the engine alone
    // decides whether there is a banner.
    static const Product withoutEngine = []
    {
        auto copy = productWithEditor();
        copy.name = "SorrelwickNoEngineTest";
        copy.makeEngine = nullptr;
        return copy;
    }();

    for (const auto* product : { &productWithEditor(), &withoutEngine })
    {
        auto processor = test::makeProcessor (*product);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (bannerOf (*editor) != nullptr, product->makeEngine != nullptr) << product->name;
        processor->editorBeingDeleted (editor.get());
    }
}
} // namespace
