/*
 * Shows a fixed page of text in place of the normal editor. The constructor composes the whole
 * message once, and paint splits it again at its first line break to draw a bold title with the
 * explanation below it.
 */
#include "panel/FactoryMissingEditor.h"
#include "core/Palette.h"

#include "core/folders/ProductFolders.h"

namespace tamsvik::ui
{
// The message initialiser reads the product member, so product has to stay declared before message
// in the class. Product is kept as a reference and must outlive the editor.
FactoryMissingEditor::FactoryMissingEditor (juce::AudioProcessor& owner, const Product& productToShow,
                                            juce::StringArray folderCandidates)
    : juce::AudioProcessorEditor (owner),
      product (productToShow),
      message (messageFor (productFolderName (product.name), folderCandidates))
{
    setSize (width, height);
}

FactoryMissingEditor::~FactoryMissingEditor() = default;

juce::String FactoryMissingEditor::messageFor (const juce::String& name, const juce::StringArray& folderCandidates)
{
    return name + " cannot find its data folder.\n\n" + "The packs, the cabinets and the pictures " + name
           + " plays are installed with it, in a folder of its own, and it is not there. It belongs here:\n\n"
           + folderCandidates.joinIntoString ("\n") + "\n\n" + "Run the Velmora " + name
           + " installer again. From a zip, copy its Factory folder to that place.";
}

void FactoryMissingEditor::paint (juce::Graphics& g)
{
    g.fillAll (palette::backdrop);

    juce::Rectangle<int> box { 48, 40, juce::jmax (0, getWidth() - 96), juce::jmax (0, getHeight() - 80) };

    // Only the first line break counts. The blank line after it goes with trim, and a message
    // without a break becomes all title.
    const auto lineEnd = message.indexOfChar ('\n');
    const auto firstLine = lineEnd < 0 ? message : message.substring (0, lineEnd);
    const auto rest = lineEnd < 0 ? juce::String() : message.substring (lineEnd + 1).trim();

    // At 720 by 420 the box is 624 by 340: the title takes 34, the gap 14 and the text the
    // remaining 292. The limits against the box height keep the sizes from going negative in a
    // tiny window.
    const auto titleHeight = juce::jmin (box.getHeight(), 34);
    g.setColour (palette::paperInk);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText (firstLine, box.removeFromTop (titleHeight), juce::Justification::centredLeft, true);

    box.removeFromTop (juce::jmin (box.getHeight(), 14));
    g.setColour (palette::mutedInk);
    g.setFont (juce::Font (16.0f));
    g.drawFittedText (rest, box, juce::Justification::topLeft, 20, 1.0f);
}
} // namespace tamsvik::ui
