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
#include "dsp/engine/ScopeHistory.h"
#include "face/GateLearner.h"
#include "face/LearnGlass.h"
#include "face/LoadBreakdown.h"
#include "face/Monitor.h"
#include "face/Palette.h"
#include "face/TunerFace.h"

#include <cmath>
#include "support/FakeLoadRecords.h"
#include "support/GuitarRiff.h"
#include "support/MinimalProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace tamsvik;

/** A crop of the dashboard with one instrument laid over it. */
class Stage : public juce::Component
{
public:
    // Cuts the crop, given in face coordinates, out of the art and takes its size. With art 3344
    // pixels wide the scale is 2, so a crop of 200 by 100 at (100, 50) is cut as 400 by 200 at
    // (200, 100). Invalid art leaves the background empty.
    Stage (const juce::Image& art, juce::Rectangle<int> crop) : origin (crop.getPosition())
    {
        // The art is drawn at a multiple of the face's design size.
        const float scale = art.isValid() ? (float) art.getWidth() / 1672.0f : 1.0f;
        if (art.isValid())
            background = art.getClippedImage ((crop.toFloat() * scale).toNearestInt()).createCopy();

        setSize (crop.getWidth(), crop.getHeight());
    }

    // Takes a rectangle in face coordinates and moves it by the crop's corner. The widget is not
    // owned and must outlive its use here; widgets placed later lie on top of earlier ones.
    void place (juce::Component& widget, juce::Rectangle<float> faceRect)
    {
        addAndMakeVisible (widget);
        widget.setBounds (faceRect.toNearestInt() - origin);
    }

    void paint (juce::Graphics& g) override
    {
        // Draws the cut at the stage's size, which undoes the art's own scale.
        if (background.isValid())
            g.drawImage (background, getLocalBounds().toFloat());
        else
            g.fillAll (juce::Colour (0xff15131d));
    }

private:
    juce::Image background;
    juce::Point<int> origin;
};

// Renders at twice the size, so small details can be judged. The old file is deleted first,
// because the stream would otherwise append to it.
bool writeShot (juce::Component& component, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 2.0f);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// The records a TunerFace reads through pointers, so they have to outlive the face that shows
// them.
struct TunerRecords
{
    TunerHistory results;
    StrobeDisplay strobe;
    TunerAnalyser display;

    // Fills the single-note and strobe records. Nothing ties hz to cents here, so the caller keeps
    // them in step: 111.15 Hz goes with 18 cents, since 1200 * log2 (111.15 / 110) is about 18.0.
    // The strobe's target stays at 110 Hz whatever is played.
    void play (float hz, float cents, float drift)
    {
        results.frequencyHz = hz;
        results.cents = cents;
        strobe.running = true;
        strobe.note = 45;
        strobe.targetHz = 110.0;

        // Each partial starts further round and is weaker than the one before: phases 0.13, 0.26,
        // 0.39 and levels 1.0, 0.75, 0.5 for the first three.
        for (size_t k = 0; k < strobe.partials.size(); ++k)
        {
            strobe.partials[k].displayPhase = 0.13 * (double) (k + 1);
            strobe.partials[k].driftRate = drift;
            strobe.partials[k].relLevel = 1.0f - 0.25f * (float) k;
        }
    }

    // Fills the six-string record. Only strings 1, 3 and 5, counted from 0, depend on inTune: out
    // of tune they are 14 cents flat, 9 sharp and 120 sharp, and string 5 also changes its state
    // from 2 to 3.
    void strum (bool inTune)
    {
        display.polyActive = true;
        display.tuning = tuningTable()[0];
        display.results.resultCount = 6;
        const float cents[] { 1.0f, inTune ? 0.5f : -14.0f, 0.0f, inTune ? -1.5f : 9.0f, 0.0f, inTune ? 2.0f : 120.0f };
        // The casts are needed because a braced list refuses to narrow an int that is only known
        // at run time.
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
    const auto& geometry = FaceLayout::product().geometry();
    const auto tunerRect = geometry.tuner;
    auto dial = tunerDial (geometry);
    // The dial comes in face coordinates, but the tuner draws in its own, which start at
    // tunerRect's corner. The centre and the text box both have to be moved by that corner.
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

            // The polyphonic view uses the same dial as the "dial" view; this record is what sets
            // the two apart.
            if (juce::String (view) == "polyphonic")
                records.strum (inTune);

            face::TunerFace tuner (&records.results, &records.strobe, &records.display);
            // Sorts the four views into two layouts. "bar" is what remains: no dial and stripView
            // false.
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
                // These views belong to other faces than this dashboard's: a plain plate.
                Stage stage ({}, box.expanded (16.0f).toNearestInt());
                stage.place (tuner, box);
                written += writeShot (stage, folder.getChildFile ("tuner-" + juce::String (view) + "-" + suffix + ".png")) ? 1 : 0;
            }
        }
    }

    // The needle display (no strobe): flat, sharp and in tune against A 440.
    for (const float hz : { 107.0f, 112.0f, 110.0f })
    {
        // Without a strobe record the cents must come from the frequency, so they are worked out
        // below and not given by hand.
        TunerRecords records;
        records.results.referenceHz = 440.0f;
        // The pitch in semitones, with 69 at A 440; its distance from the nearest whole number
        // gives the cents. 110 Hz is exactly 45, so 0 cents; 112 Hz is about 45.31, so 31 cents
        // sharp; 107 Hz is about 44.52, so 48 cents flat.
        const auto position = 12.0 * std::log2 ((double) hz / 440.0) + 69.0;
        records.results.frequencyHz = hz;
        records.results.cents = (float) ((position - std::round (position)) * 100.0);
        face::TunerFace tuner (&records.results, nullptr, nullptr);
        tuner.setDial (dial);
        Stage stage (art, tunerRect.expanded (24.0f).toNearestInt());
        stage.place (tuner, tunerRect);
        written += writeShot (stage, folder.getChildFile ("tuner-needle-" + juce::String ((int) hz) + "hz.png")) ? 1 : 0;
    }

    return written;
}
/** The taps of an amp played the riff: the input as it is, the output driven
    through a soft clipper, read at a point of the phrase. */
class RiffTaps : public MonitorRecords
{
public:
    // wet takes its length from dry, which works because dry is declared first and so is built
    // first.
    RiffTaps() : dry (test::guitarRiff()), wet (dry.size())
    {
        // Quiet input is raised about 3.3 times and loud input flattens below 0.55: 0.01 becomes
        // 0.033 and 0.5 becomes about 0.547.
        for (size_t i = 0; i < dry.size(); ++i)
            wet[i] = 0.55f * std::tanh (6.0f * dry[i]);

        scopeHistory = std::make_unique<ScopeHistory>();
        scopeHistory->setColumns (640);
        scopeHistory->prepare (48000.0);
    }

    /** Moves the phrase on to a sample position, filling both blocks. */
    void moveTo (int position)
    {
        // At least tapSize samples must lie before the position, since the blocks are read
        // backwards from it; the upper limit is the end of the riff.
        position = juce::jlimit (tapSize, (int) dry.size(), position);
        // Pushes only the samples since the last call, so the history gets each sample once.
        // Positions therefore have to rise from call to call; a step of 800 pushes 800 samples.
        scopeHistory->push (dry.data() + pushed, wet.data() + pushed, position - pushed);
        pushed = position;
        end = position;
        fresh = true;
    }

    double monitorRate() const noexcept override { return 48000.0; }
    // Points straight into the riff, at the last tapSize samples before the current position, with
    // no copy. Tap 0 is the input and any other number the output. The block counts as fresh from
    // the first moveTo() on.
    AnalysisBlock analysisBlock (int tap) const noexcept override
    {
        return { fresh, 11, tapSize, (tap == 0 ? dry.data() : wet.data()) + end - tapSize };
    }
    // Nothing to hand back: the riff is never overwritten, so the block stays fresh and can be
    // read again.
    void takeAnalysisBlock (int) noexcept override {}
    // Both targets need room for tapSize floats.
    bool copyTap (float* d, float* w) noexcept override
    {
        std::copy_n (dry.data() + end - tapSize, tapSize, d);
        std::copy_n (wet.data() + end - tapSize, tapSize, w);
        return true;
    }
    ScopeColumns scope() const noexcept override
    {
        return { scopeHistory->dryMin.data(), scopeHistory->dryMax.data(), scopeHistory->wetMin.data(), scopeHistory->wetMax.data(),
                 scopeHistory->getColumns(), scopeHistory->getColumn(), scopeHistory->getCompleted() };
    }

private:
    std::vector<float> dry, wet;
    std::unique_ptr<ScopeHistory> scopeHistory;
    int pushed = 0, end = tapSize;
    bool fresh = false;
};

int monitorShots (const juce::Image& art, const juce::File& folder)
{
    const auto screen = FaceLayout::product().geometry().combinedScreen;
    // Indexed by the mode's number, so the order has to follow the modes from spectrum to
    // transfer.
    const char* names[] { "", "spectrum", "wave", "shape", "envelope", "transfer" };
    int written = 0;

    for (int mode = face::Monitor::spectrum; mode <= face::Monitor::transfer; ++mode)
    {
        // New taps and a new monitor for each mode, so no picture carries traces of the one
        // before.
        RiffTaps taps;
        face::Monitor monitor (&taps);
        monitor.setMode (mode);
        Stage stage (art, screen.expanded (20.0f).toNearestInt());
        stage.place (monitor, screen);
        // Set after place(), because the monitor has no size until then.
        monitor.band = monitor.getLocalBounds().toFloat().reduced (5.0f, 6.0f);

        // Six of the riff's plucks, ticking as the screen would.
        for (int position = 2048; position <= 79200; position += 800)
        {
            taps.moveTo (position);
            // Samples divided by 48 give milliseconds at the 48000 Hz that monitorRate() reports:
            // 2048 is about 42.7 ms. The taps move first, so the tick sees the new block.
            monitor.tick (position / 48.0);
        }

        written += writeShot (stage, folder.getChildFile ("monitor-" + juce::String (names[mode]) + ".png")) ? 1 : 0;
    }

    return written;
}

/** A processor with the gate's two parameters, for the learner to set. */
struct GateParameters : test::MinimalProcessor
{
    juce::AudioProcessorValueTreeState state { *this, nullptr, "state", layout() };

    // Static, so it can be called while the state member is still being built. The two IDs must
    // match those in learnShots(), which dereferences what getParameter() finds.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "gate_on", 1 }, "Gate", false));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gate_threshold", 1 }, "Gate Threshold",
                                                            juce::NormalisableRange<float> (-80.0f, -10.0f, 1.0f), -50.0f));
        return l;
    }
};

int learnShots (const juce::Image& art, const juce::File& folder)
{
    const auto glassRect = FaceLayout::product().geometry().learnGlass;
    int written = 0;

    // Two runs from the start, one stopped at 50 ticks for the picture during learning and one at
    // 90 for the picture afterwards.
    for (const int ticks : { 50, 90 })
    {
        GateParameters parameters;
        std::atomic<float> level { -90.0f };
        GateLearner learner (*parameters.state.getParameter ("gate_on"), *parameters.state.getParameter ("gate_threshold"), level);
        face::LearnGlass glass (learner);
        learner.start();
        // A fixed seed gives the same levels on each run, so pictures from different builds can be
        // compared.
        juce::Random random (3);

        // The level climbs for the first seven ticks and then stays between -64 and -61 dB: tick 1
        // lies 17.5 dB below that band, tick 7 only 2.5 dB. The crackle at tick 38 reaches -58 to
        // -55 dB.
        for (int t = 1; t <= ticks; ++t)
        {
            // Hum and hiss around -62 dB, one louder crackle.
            level = -64.0f + 3.0f * random.nextFloat() + (t == 38 ? 6.0f : 0.0f) - (t < 8 ? 20.0f - 2.5f * (float) t : 0.0f);
            learner.tick();
        }

        Stage stage (art, glassRect.expanded (20.0f).toNearestInt());
        stage.place (glass, glassRect);
        written += writeShot (stage, folder.getChildFile (ticks < 90 ? "learn-glass-during.png" : "learn-glass-after.png")) ? 1 : 0;
    }

    return written;
}

/** Load figures of a busy session. */
test::FakeLoadRecords sessionLoad()
{
    test::FakeLoadRecords load;
    load.mean = { 41.3f, 0.8f, 0.4f, 0, 0, 0, 0, 27.5f, 1.2f, 0, 0, 0.9f, 3.4f, 6.1f, 0.3f, 0.7f };
    load.blockSize = 128;
    load.overruns = 2;
    load.newest = 359;

    // Slot 7 gets an extra peak: 27.5 * 2.6 + 60 = 131.5, while slot 0 comes to about 107.4. Slots
    // with a mean of 0 stay at 0.
    for (int slot = 0; slot < LoadRecords::slotCount; ++slot)
        load.worst[(size_t) slot] = load.mean[(size_t) slot] * 2.6f + (slot == 7 ? 60.0f : 0.0f);

    // A wave between 26 and 50, with 90 added at every 97th entry from 0 on and 80 at entry 200.
    // Entry 0 is 38 + 90 = 128 and entry 200 about 109.
    for (int i = 0; i < LoadRecords::historySize; ++i)
        load.history[(size_t) i] = 38.0f + 12.0f * std::sin ((float) i * 0.09f) + (i % 97 == 0 ? 90.0f : 0.0f)
                                   + (i == 200 ? 80.0f : 0.0f);

    return load;
}

int loadShots (const juce::Image& art, const juce::File& folder)
{
    auto load = sessionLoad();
    LoadBreakdown panel (load);
    // The sheet takes the size the panel gave itself, so the panel has to be built first.
    const juce::Rectangle<float> sheet { 656.0f, 450.0f, (float) panel.getWidth(), (float) panel.getHeight() };
    Stage stage (art, sheet.expanded (24.0f).toNearestInt());

    struct Plate : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setColour (face::loadPanel.withAlpha (0.96f));
            g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
            g.setColour (face::accentTint);
            g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 10.0f, 1.0f);
        }
    } plate;

    // The plate goes in first, so that the panel is drawn on top of it.
    stage.place (plate, sheet);
    stage.place (panel, sheet);
    int written = writeShot (stage, folder.getChildFile ("load-panel.png")) ? 1 : 0;
    // Replaces the clipboard with a function that does nothing, before copy() is called, so the
    // desktop's clipboard keeps its content. The second picture then shows the panel after
    // copying.
    panel.toClipboard = [] (const juce::String&) {};
    panel.copy();
    written += writeShot (stage, folder.getChildFile ("load-panel-copied.png")) ? 1 : 0;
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

    // Only a warning: Stage draws its plain colour when it gets no valid art.
    if (! art.isValid())
        std::fprintf (stderr, "the dashboard art did not load; the shots use a plain plate\n");

    // Each function returns how many files it wrote; tunerShots() alone can reach 11, from two
    // tunings in four views and three needle shots.
    const int written = tunerShots (art, folder) + monitorShots (art, folder) + learnShots (art, folder) + loadShots (art, folder);
    std::printf ("%d shots written to %s\n", written, folder.getFullPathName().toRawUTF8());
    // The run counts as failed only when nothing at all was written; the printed number shows
    // whether single shots are missing.
    return written > 0 ? 0 : 1;
}
