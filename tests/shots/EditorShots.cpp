// Opens the product editor in a window at the top-left of the display, at a
// given size, for a screenshot of the display (it needs a display). With an
// output file it also writes the face's places drawn over the editor's own
// snapshot. Not a test run by ctest.
//
//   editor_shots WIDTH HEIGHT SECONDS [places.png]
#include "core/AmpProcessor.h"
#include "core/SorrelwickProduct.h"
#include "drive/TitanDrive.h"
#include "panel/EditorFactory.h"
#include "panel/LanternfellEditor.h"
#include "panel/ProductPlaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using namespace tamsvik;

// Both objects are built on the first call and kept until the program ends. The product is handed
// out by reference and points to the skin, so the skin has to live at least as long.
const Product& shotProduct()
{
    static const lanternfell::Skin skin = []
    {
        // The skin is const once made, so its drive factory is set on this local copy first. Each
        // call of the factory makes a new drive.
        auto s = sorrelwick::makeSkin (channels::sorrelwickChannels());
        s.makeDrive = []() -> std::unique_ptr<lanternfell::Drive> { return std::make_unique<sorrelwick::TitanDrive>(); };
        return s;
    }();
    static const Product product = sorrelwick::makeProduct (skin, lanternfell::editorFactory);
    return product;
}

// Outlines the face's places in design coordinates, so the caller scales the Graphics beforehand.
// Sliders and small keys are yellow, knobs, rows and lamps cyan, read-outs and larger areas
// magenta, the tuner dial and the keys known by their centres in the geometry orange.
void drawPlaces (juce::Graphics& g, const face::Places& p)
{
    const auto& geometry = p.geometry;
    auto box = [&g] (juce::Rectangle<float> r, juce::Colour c)
    {
        g.setColour (c);
        g.drawRect (r, 2.0f);
    };

    const auto cyan = juce::Colours::cyan, yellow = juce::Colours::yellow, magenta = juce::Colours::magenta;
    box (geometry.windscreen.reduced (2.0f), magenta);
    box (p.driveKnob, cyan);
    box (p.toneRow.area(), cyan);
    box (p.switchRow.area(), cyan);

    for (const auto& r : p.sliderRects) box (r, yellow);
    for (const auto& r : p.sliderLegendRects) box (r, yellow.withAlpha (0.6f));
    for (const auto& r : p.lampRects) box (r, cyan);
    // These keys are stored as centres with one shared size, so each square is built around its
    // point.
    for (const auto& c : p.recallKeyCentres) box (juce::Rectangle<float> (p.recallKeySize, p.recallKeySize).withCentre (c), yellow);
    for (const auto& c : p.filterKeyCentres) box (juce::Rectangle<float> (p.keySize, p.keySize).withCentre (c), yellow);

    for (const auto& r : { p.inputMeterRect, p.inputFaderRect, p.outputMeterRect, p.outputFaderRect, p.tunerRect, p.emblemRect,
                           p.versionRect, p.loadRect, p.spareRect, p.presetRect, p.gateRect, p.limiterRect, p.learnGlassRect,
                           p.tunerDial.textBox, geometry.header, geometry.screen, geometry.speedReadout, geometry.leverBounds,
                           geometry.gateFader, geometry.limiterFader })
        box (r, magenta);

    const auto& dial = p.tunerDial;
    g.setColour (juce::Colours::orange);
    // The dial is stored as a radius, so the box around it is twice that: a radius of 50 gives 100
    // by 100.
    g.drawEllipse (juce::Rectangle<float> (2.0f * dial.radius, 2.0f * dial.radius).withCentre (dial.centre), 2.0f);

    const auto key = [&box] (juce::Point<float> centre, float side)
    { box (juce::Rectangle<float> (side, side).withCentre (centre), juce::Colours::orange); };

    key (geometry.turboKey, geometry.turboKeySize);
    key (geometry.learnGateKey, geometry.learnGateSize);

    for (const auto& centre : geometry.wiperKeys)
        key (centre, geometry.wiperKeySize);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: editor_shots WIDTH HEIGHT SECONDS [places.png]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    // atoi gives 0 for text that is not a number.
    const int width = std::atoi (argv[1]), height = std::atoi (argv[2]);
    const int seconds = std::atoi (argv[3]);

    std::unique_ptr<AmpProcessor> processor (new AmpProcessor (shotProduct()));
    std::unique_ptr<juce::AudioProcessorEditor> editor (lanternfell::editorFactory (*processor));

    // Opens the limits on a constrainer the editor brought along, before any size is set.
    if (auto* constrainer = editor->getConstrainer())
        constrainer->setSizeLimits (1, 1, 8192, 8192);

    // After this call the editor has a constrainer even if it had none, so the next line can use
    // it without a test.
    editor->setResizeLimits (1, 1, 8192, 8192);
    // A ratio of 0 turns the fixed shape off, so the width and height from the command line
    // needn't match the design's proportions.
    editor->getConstrainer()->setFixedAspectRatio (0.0);
    editor->setBounds (0, 0, width, height);
    // No style flags means no title bar or frame, so the editor's own corner sits at the corner of
    // the display.
    editor->addToDesktop (0);
    editor->setVisible (true);
    // Keeps the window alive and drawing while the display is captured from outside; 5 seconds are
    // 5000 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (seconds * 1000);

    if (argc > 4)
    {
        auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        {
            // The inner block ends the Graphics before the image is written, so that all drawing
            // has reached the pixels.
            juce::Graphics g (shot);
            // Fits the 1672 by 941 design into the window by the tighter side: 836 by 941 gives
            // the smaller of 0.5 and 1.0, so 0.5. The outlines start at the top-left corner, with
            // no offset for centring.
            const auto s = juce::jmin ((float) width / 1672.0f, (float) height / 941.0f);
            g.addTransform (juce::AffineTransform::scale (s));
            drawPlaces (g, lanternfell::makePlaces (*shotProduct().skin));
        }

        const juce::File target { juce::String (argv[4]) };
        target.deleteFile();
        juce::FileOutputStream out (target);
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }

    // JUCE wants the processor told before its editor is deleted, and the editor must go before
    // the processor it was made for.
    processor->editorBeingDeleted (editor.get());
    editor.reset();
    processor.reset();
    return 0;
}
