/*
 * Checks which editor the factory opens, depending on where the dashboard picture can be found.
 * Each test builds its own folders, points the product's factory root and the SORRELWICK_ART_DIR
 * variable at them, and only then makes the processor and opens the editor. The type of the editor
 * tells the outcome: a FactoryMissingEditor is the fallback, anything else the full one. The last
 * test checks the folder names that the fallback prints when no root is given.
 */
#include "core/TestProduct.h"
#include "panel/EditorFactory.h"
#include "panel/FactoryMissingEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tamsvik::test
{
namespace
{
/** Sets an environment variable for one test and puts the old value back. */
class ScopedVariable
{
public:
    // Copies the old value before setenv, which may invalidate the pointer from getenv. Only the
    // name's pointer is kept, so it must outlive this object; a string literal does.
    ScopedVariable (const char* variableName, const juce::String& value) : name (variableName)
    {
        if (const auto* old = std::getenv (name))
            previous = juce::String (old);

        // Recorded apart from the text, because a variable set to nothing and one not set at all
        // must be restored differently.
        hadValue = std::getenv (name) != nullptr;
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedVariable()
    {
        if (hadValue)
            ::setenv (name, previous.toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    juce::String previous;
    bool hadValue = false;
};

/** A factory root and an art override folder of the test's own, either of which may hold the dashboard. */
struct ArtFolders
{
    TemporaryFolder root, overrideFolder;

    Product productUnder() const
    {
        auto product = sorrelwickProduct();
        product.factoryRoot = root.get();
        return product;
    }

    juce::File factoryFaces() const
    {
        return productFolderBelow (root.get(), "SorrelwickAmp").getChildFile ("Factory/Faces/SorrelwickAmp");
    }

    // The ASSERT macros only return from this function, so after a failure here the calling test
    // carries on.
    static void putDashboard (const juce::File& folder)
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile ("dashboard.webp").replaceWithText ("not a picture, only its presence counts"));
    }
};

bool isFallBack (juce::AudioProcessorEditor* editor)
{
    // A null editor also gives false here, so callers check for null before they read false as a
    // full editor.
    return dynamic_cast<ui::FactoryMissingEditor*> (editor) != nullptr;
}

std::unique_ptr<juce::AudioProcessorEditor> openEditor (AmpProcessor& processor)
{
    return std::unique_ptr<juce::AudioProcessorEditor> (lanternfell::editorFactory (processor));
}

void closeEditor (AmpProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    // The processor has to drop its pointer to the active editor before the editor is deleted.
    audioProcessorOf (processor).editorBeingDeleted (editor.get());
    editor.reset();
}
} // namespace

TEST (EditorFactory, FindsTheDashboardInTheOverrideFolderOrTheFactoryFolder)
{
    struct Case
    {
        const char* what;
        bool inOverride, inFactory, variableSet;
        bool fullEditor;
    };

    // An override folder without the picture does not block the search, so the factory folder
    // still counts. An empty variable counts as no override, even when that folder holds the
    // picture.
    const Case cases[] = {
        { "nowhere", false, false, true, false },
        { "only in the override folder, with no factory folder", true, false, true, true },
        { "only in the factory folder, the override folder lacking it", false, true, true, true },
        { "only in the factory folder, no override", false, true, false, true },
        { "only in the override folder, but the variable is empty", true, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ArtFolders folders;

        if (c.inOverride)
            ArtFolders::putDashboard (folders.overrideFolder.get());

        if (c.inFactory)
        {
            ASSERT_TRUE (folders.factoryFaces().createDirectory());
            ArtFolders::putDashboard (folders.factoryFaces());
        }

        // Without variableSet the variable is set to an empty text, not removed. It is declared
        // before the processor, so it keeps its value until the processor has gone.
        ScopedVariable variable ("SORRELWICK_ART_DIR", c.variableSet ? folders.overrideFolder.get().getFullPathName() : "");
        const auto product = folders.productUnder();
        auto processor = makeProcessor (product);
        auto editor = openEditor (*processor);

        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (! isFallBack (editor.get()), c.fullEditor);
        closeEditor (*processor, editor);
    }
}

TEST (EditorFactory, TheFallBackSaysWhereTheFactoryFolderBelongs)
{
    ArtFolders folders;
    ScopedVariable variable ("SORRELWICK_ART_DIR", "");
    const auto product = folders.productUnder();
    auto processor = makeProcessor (product);
    auto editor = openEditor (*processor);
    auto* fallBack = dynamic_cast<ui::FactoryMissingEditor*> (editor.get());

    ASSERT_NE (fallBack, nullptr);
    EXPECT_EQ (fallBack->getWidth(), 720);
    EXPECT_EQ (fallBack->getHeight(), 420);

    // With a root given, the message names one place only: the Factory folder below that root.
    const auto folder = productFolderBelow (folders.root.get(), "SorrelwickAmp").getChildFile ("Factory");
    EXPECT_EQ (fallBack->getMessage(),
               "Sorrelwick Amp cannot find its data folder.\n\nThe packs, the cabinets and the pictures Sorrelwick Amp "
               "plays are installed with it, in a folder of its own, and it is not there. It belongs here:\n\n"
                   + folder.getFullPathName()
                   + "\n\nRun the Velmora Sorrelwick Amp installer again. From a zip, copy its Factory folder to that place.");

    // It paints at its own size and at a size too small for its margins.
    for (const auto size : { juce::Point<int> (720, 420), juce::Point<int> (60, 30) })
    {
        fallBack->setSize (size.x, size.y);
        const auto shot = fallBack->createComponentSnapshot (fallBack->getLocalBounds());
        EXPECT_EQ (shot.getWidth(), size.x);
    }

    closeEditor (*processor, editor);
}

TEST (EditorFactory, WithoutARootTheFallBackNamesTheSystemFolderThenTheUserLevelOne)
{
    const auto candidates = ProductFolders ("SorrelwickAmp").factoryFolderCandidates();
    ASSERT_EQ (candidates.size(), 2);
    // The order matters, because the message lists the candidates as they come: the system folder
    // first, then the user's own.
    EXPECT_EQ (candidates[0], "/opt/Velmora/Amps/Sorrelwick Amp/Factory");
    EXPECT_EQ (candidates[1], userDataFolder().getChildFile ("Velmora/Amps/Sorrelwick Amp/Factory").getFullPathName());

    const auto text = ui::FactoryMissingEditor::messageFor ("Sorrelwick Amp", candidates);
    EXPECT_TRUE (text.contains ("It belongs here:\n\n" + candidates[0] + "\n" + candidates[1] + "\n\nRun the Velmora"));
}
} // namespace tamsvik::test
