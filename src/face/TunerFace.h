#pragma once

#include "core/FaceGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tamsvik
{
class TunerHistory;
class StrobeDisplay;
class TunerAnalyser;
} // namespace tamsvik

namespace tamsvik::face
{

/** The tuner display of the face: the detected note, its deviation, the
    tuner's state word, the mains hum it found and the reference pitch when it
    is not 440 Hz, in one of four views (polyphonic, dial, strip, bar).

    It reads the tuner records that the processor's timer rewrites on the
    message thread, so it needs no lock; every pointer may be null, which reads
    as nothing detected. It looks 30 times a second, repaints when it shows something new and takes no clicks. */
class TunerFace : public juce::Component, private juce::Timer
{
public:
    TunerFace (const TunerHistory* results, const StrobeDisplay* strobe, const TunerAnalyser* display);
    ~TunerFace() override;

    enum class View { polyphonic, dial, strip, bar };

    struct NoteAndCents
    {
        int note = 0;
        float cents = 0.0f;
    };

    /** A frequency was detected and the results' deviation lies within 2.5 cents. */
    static bool inTune (const TunerHistory& results) noexcept;
    static bool inTune (float frequencyHz, float cents) noexcept;

    /** The note and its deviation: against the strobe's locked note when it runs,
        else against the reference pitch. Note 0 and 0 cents with nothing detected. */
    NoteAndCents noteAndCents() const noexcept;
    /** The results' hum number while on with a detected frequency, else 0. */
    int humNumber() const noexcept;
    /** The colour of the marks. */
    juce::Colour tuneColour() const noexcept;

    /** "A4" for 69, sharps only; negative notes wrap into the name table. */
    static juce::String noteText (int midiNote);
    /** "A 442" when the reference, rounded, is not 440; empty otherwise. */
    juce::String referenceText() const;
    /** "MUTE", "ON" or "OFF". */
    juce::String stateWord() const;

    /** The dial printed in the face art; a radius above 0 selects the dial view. */
    void setDial (const TunerDial& dial);
    const TunerDial& getDial() const noexcept { return dial; }

    View currentView() const noexcept;

    void paint (juce::Graphics&) override;

    /** Where the cents scale of the bar view puts a deviation, 0 .. 1 of its width. */
    static float scalePosition (float cents) noexcept;
    /** The needle's angle, clockwise from straight up in radians, for a deviation on a dial
        that spans plus and minus halfAngle: the scale's ends hold deviations past fifty cents. */
    static float needleAngle (float cents, float halfAngle) noexcept;
    /** The signed deviation the needle view prints: "+31", "-48", "0". */
    static juce::String centsText (float cents);

    static constexpr float textHeight = 21.226563f;

    bool on = true;
    bool mute = false;
    /** Selects the strip view when there is no dial. */
    bool stripView = false;

private:
    void timerCallback() override;

    bool detected() const noexcept;
    float detectedHz() const noexcept;
    float referenceHz() const noexcept;
    bool strobeRuns() const noexcept;

    struct Band
    {
        float visibility = 0.0f, presence = 0.0f, phaseTwelfths = 0.0f;

        /** How much a band that moves too fast to follow is washed over. */
        float wash() const noexcept { return (1.0f - visibility) * presence * 0.5f; }
        /** How wide its lit marks are, as a share of their period. */
        float exposure() const noexcept { return (0.7f * presence + 0.3f) * 0.5f * visibility; }
    };
    Band strobeBand (int k) const noexcept;
    /** Fills band k's track, and its wash while it moves too fast to follow; the band
        whose marks go over it, none when it is not lit. */
    template <typename Fill>
    std::optional<Band> paintBandUnderMarks (juce::Graphics&, int k, bool lit, Fill&& fill) const;

    void paintDial (juce::Graphics&);
    void paintNeedle (juce::Graphics&, bool moving) const;
    void paintStrip (juce::Graphics&);
    void paintBar (juce::Graphics&);
    void paintPolyphonic (juce::Graphics&);
    void paintStrobeRings (juce::Graphics&, bool moving, bool hum);
    void paintDialReading (juce::Graphics&, bool moving, bool hum);
    /** Paints the state word at the strip's left; the row beside it. */
    juce::Rectangle<float> paintStripStateWord (juce::Graphics&) const;
    void paintStripStrobe (juce::Graphics&, juce::Rectangle<float> box, bool moving);
    void paintPolyphonicDial (juce::Graphics&, int strings, float noteWidth);
    void paintPolyphonicStrip (juce::Graphics&, int strings, float noteWidth);
    void paintPolyphonicBar (juce::Graphics&, int strings, float noteWidth);
    void paintStateWord (juce::Graphics&, juce::Rectangle<float> box, juce::Justification) const;
    void paintStringCell (juce::Graphics&, int string, juce::Rectangle<float> cell, float textWidth, bool noteOnly) const;
    void paintCentsScale (juce::Graphics&, juce::Rectangle<float> box, float cents) const;

    /** What the face shows while nothing moves on it. */
    struct Rest
    {
        bool still = false, on = false, mute = false;
        int view = -1;
        float referenceHz = 0.0f;

        bool operator== (const Rest& other) const noexcept
        {
            return still == other.still && on == other.on && mute == other.mute && view == other.view
                && referenceHz == other.referenceHz;
        }
    };
    Rest shownRest;

    const TunerHistory* results;
    const StrobeDisplay* strobe;
    const TunerAnalyser* display;
    TunerDial dial;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerFace)
};

} // namespace tamsvik::face
