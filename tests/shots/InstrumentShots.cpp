// Draws the face's instruments (tuner, monitor, learn glass, load panel) over
// the dashboard art, fed with made-up records, and writes each as a PNG file
// for judging by eye:
//     instrument_shots <dashboard.webp> <output folder>
// Run it under Xvfb with a window manager.

#include "core/FaceLayout.h"
#include "core/folders/ProductFolders.h"
#include "dsp/tuner/StrobeDisplay.h"
#include "dsp/tuner/TunerAnalyser.h"
#include "dsp/tuner/TunerHistory.h"
#include "face/TunerFace.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace tamsvik;

/** A crop of the dashboard with one instrument laid over it. */
class Stage : public juce::Component
{
public:
    Stage (const juce::Image& art, juce::Rectangle<int> crop) : origin (crop.getPosition())
    {
        // The art is drawn at a multiple of the face's design size.
        const float scale = art.isValid() ? (float) art.getWidth() / 1672.0f : 1.0f;
        if (art.isValid())
            background = art.getClippedImage ((crop.toFloat() * scale).toNearestInt()).createCopy();

        setSize (crop.getWidth(), crop.getHeight());
    }

    void place (juce::Component& widget, juce::Rectangle<float> faceRect)
    {
        addAndMakeVisible (widget);
        widget.setBounds (faceRect.toNearestInt() - origin);
    }

    void paint (juce::Graphics& g) override
    {
        if (background.isValid())
            g.drawImage (background, getLocalBounds().toFloat());
        else
            g.fillAll (juce::Colour (0xff15131d));
    }

private:
    juce::Image background;
    juce::Point<int> origin;
};

bool writeShot (juce::Component& component, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 2.0f);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

struct TunerRecords
{
    TunerHistory results;
    StrobeDisplay strobe;
    TunerAnalyser display;

    void play (float hz, float cents, float drift)
    {
        results.frequencyHz = hz;
        results.cents = cents;
        strobe.running = true;
        strobe.note = 45;
        strobe.targetHz = 110.0;

        for (size_t k = 0; k < strobe.partials.size(); ++k)
        {
            strobe.partials[k].displayPhase = 0.13 * (double) (k + 1);
            strobe.partials[k].driftRate = drift;
            strobe.partials[k].relLevel = 1.0f - 0.25f * (float) k;
        }
    }

    void strum (bool inTune)
    {
        display.polyActive = true;
        display.tuning = tuningTable()[0];
        display.results.resultCount = 6;
        const float cents[] { 1.0f, inTune ? 0.5f : -14.0f, 0.0f, inTune ? -1.5f : 9.0f, 0.0f, inTune ? 2.0f : 120.0f };
        const uint8_t states[] { 2, 2, 1, 2, 0, inTune ? (uint8_t) 2 : (uint8_t) 3 };

        for (size_t s = 0; s < 6; ++s)
        {
            display.results.strings[s].state = states[s];
            display.results.strings[s].cents = cents[s];
        }
    }
};

int tunerShots (const juce::Image& art, const juce::File& folder)
{
    const auto& layout = FaceLayout::product();
    const auto tunerRect = layout.rectAt (faceplace::tuner);
    auto dial = tunerDial (layout);
    dial.centre -= tunerRect.getPosition();
    dial.textBox -= tunerRect.getPosition();
    int written = 0;

    for (const bool inTune : { true, false })
    {
        const auto suffix = juce::String (inTune ? "in-tune" : "out-of-tune");

        for (const auto* view : { "dial", "polyphonic", "strip", "bar" })
        {
            TunerRecords records;
            records.results.referenceHz = inTune ? 440.0f : 442.0f;
            // A2 at 110 Hz, or 18 cents sharp, the strobe turning with it.
            records.play (inTune ? 110.1f : 111.15f, inTune ? 1.6f : 18.0f, inTune ? 0.02 : 0.6);

            if (juce::String (view) == "polyphonic")
                records.strum (inTune);

            face::TunerFace tuner (&records.results, &records.strobe, &records.display);
            const bool dialView = juce::String (view) == "dial" || juce::String (view) == "polyphonic";
            tuner.stripView = juce::String (view) == "strip";

            if (dialView)
            {
                tuner.setDial (dial);
                Stage stage (art, tunerRect.expanded (24.0f).toNearestInt());
                stage.place (tuner, tunerRect);
                written += writeShot (stage, folder.getChildFile ("tuner-" + juce::String (view) + "-" + suffix + ".png")) ? 1 : 0;
            }
            else
            {
                const auto box = tuner.stripView ? juce::Rectangle<float> (100.0f, 700.0f, 420.0f, 40.0f)
                                                 : juce::Rectangle<float> (100.0f, 700.0f, 420.0f, 96.0f);
                Stage stage (art, box.expanded (16.0f).toNearestInt());
                stage.place (tuner, box);
                written += writeShot (stage, folder.getChildFile ("tuner-" + juce::String (view) + "-" + suffix + ".png")) ? 1 : 0;
            }
        }
    }

    return written;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: instrument_shots <dashboard.webp> <output folder>\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto folder = cwd.getChildFile (argv[2]);
    folder.createDirectory();

    juce::MemoryBlock bytes;
    cwd.getChildFile (argv[1]).loadFileAsData (bytes);
    const auto art = decodeWebp (bytes.getData(), bytes.getSize());

    if (! art.isValid())
        std::fprintf (stderr, "the dashboard art did not load; the shots use a plain plate\n");

    const int written = tunerShots (art, folder);
    std::printf ("%d shots written to %s\n", written, folder.getFullPathName().toRawUTF8());
    return written > 0 ? 0 : 1;
}
