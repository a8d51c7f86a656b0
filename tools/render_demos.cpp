// Renders the factory demo clips: short guitar loops played on plucked strings.
//
//     render_demos <output folder>
//
// One mono 16-bit 48 kHz wave file per entry of the guitar product's demo list, at
// the level of a guitar played straight into an interface. Each clip is a whole
// number of bars, and the strings still ringing at its end are folded onto its
// start, so it loops without a seam.

#include "core/folders/ProductFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Open strings of a guitar in standard tuning, low E first, as MIDI notes.
constexpr int openStrings[] = { 40, 45, 50, 55, 59, 64 };

double frequencyOf (double midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0); }

/** How one note is played. */
struct Touch
{
    float level = 0.8f;
    bool palmMuted = false;
    float bend = 0.0f;     ///< semitones reached a third into the note, held to its end
    float swell = 0.0f;    ///< seconds the volume takes to rise (0 plucks at once)
    float vibrato = 0.0f;  ///< semitones of vibrato depth after the bend
};

/** One plucked string (a noise burst circulating in a damped, tunable delay line). */
class PluckedString
{
public:
    PluckedString (double midiNote, double seconds, Touch howPlayed, juce::Random& random)
        : period (rate / frequencyOf (midiNote)), touch (howPlayed), lengthHeld ((int) (seconds * rate))
    {
        line.assign ((size_t) std::ceil (period * 1.2) + 4, 0.0f);

        // The burst: darker for softer and muted plucks, with the comb of a pick a
        // fifth of the way along the string.
        const auto burstLength = (int) period;
        const auto darkness = touch.palmMuted ? 0.8f : 0.55f - 0.25f * touch.level;
        std::vector<float> burst ((size_t) burstLength);
        float smoothed = 0.0f;
        for (auto& v : burst)
            v = smoothed = darkness * smoothed + (1.0f - darkness) * (random.nextFloat() * 2.0f - 1.0f);
        const auto pick = juce::jmax (1, burstLength / 5);
        for (int i = 0; i < burstLength; ++i)
            line[(size_t) i] = burst[(size_t) i] - 0.5f * burst[(size_t) ((i + pick) % burstLength)];
        writeIndex = burstLength;
    }

    /** Adds the string's sound to the output from the given sample on. */
    void playInto (std::vector<float>& out, size_t start)
    {
        // Losses per trip round the string, from the time a note takes to die by 60 dB.
        const auto perTrip = [this] (double seconds) { return (float) std::pow (10.0, -3.0 * period / (rate * seconds)); };
        const auto held = perTrip (touch.palmMuted ? 0.25 : 8.0);
        const auto lifted = perTrip (0.08);
        const auto brightness = touch.palmMuted ? 0.25f : 0.7f;
        const auto bendStart = lengthHeld / 3;
        const auto bendLength = (int) (0.12 * rate);
        const auto tail = (int) (0.4 * rate);
        float previous = 0.0f;

        for (int n = 0; n < lengthHeld + tail && start + (size_t) n < out.size(); ++n)
        {
            auto semitones = 0.0;
            if (touch.bend != 0.0f && n > bendStart)
            {
                semitones = touch.bend * juce::jmin (1.0, (double) (n - bendStart) / bendLength);
                if (n > bendStart + bendLength)
                    semitones += touch.vibrato * std::sin (juce::MathConstants<double>::twoPi * 5.5 * (n - bendStart - bendLength) / rate);
            }

            // The damping filter in the loop delays the low partials by (1 - brightness) of a sample.
            const auto delay = juce::jlimit (2.0, (double) line.size() - 2.0, period * std::pow (2.0, -semitones / 12.0) - (1.0 - brightness));
            const auto sample = read (delay);
            const auto loss = n < lengthHeld ? held : lifted;
            write (loss * (brightness * sample + (1.0f - brightness) * previous));
            previous = sample;

            const auto loudness = touch.swell > 0.0f ? juce::jmin (1.0f, (float) n / (float) (touch.swell * rate)) : 1.0f;
            out[start + (size_t) n] += touch.level * loudness * sample;
        }
    }

private:
    float read (double delay) const
    {
        const auto size = (double) line.size();
        auto position = (double) writeIndex - delay;
        while (position < 0.0)
            position += size;
        const auto i = (size_t) position;
        const auto fraction = (float) (position - (double) i);
        return line[i % line.size()] * (1.0f - fraction) + line[(i + 1) % line.size()] * fraction;
    }

    void write (float v)
    {
        line[(size_t) writeIndex] = v;
        writeIndex = (writeIndex + 1) % (int) line.size();
    }

    double period;
    Touch touch;
    int lengthHeld;
    std::vector<float> line;
    int writeIndex = 0;
};

/** A loop being written: notes placed by beat at its tempo. */
class Loop
{
public:
    Loop (double bpm, int bars, juce::uint32 seed)
        : beat (60.0 / bpm), length ((size_t) std::round (bars * 4 * beat * rate)), random ((juce::int64) seed)
    {
        out.assign (length + (size_t) (6.0 * rate), 0.0f);
    }

    void note (double atBeat, int midiNote, double beats, Touch touch = {})
    {
        PluckedString string (midiNote, beats * beat, touch, random);
        string.playInto (out, (size_t) std::round (atBeat * beat * rate));
    }

    /** A chord strummed across the given frets (-1 leaves a string out), low to high or back. */
    void strum (double atBeat, const std::array<int, 6>& frets, double beats, Touch touch = {}, bool upwards = false)
    {
        std::vector<int> notes;
        int stringIndex = 0;
        for (auto fret : frets)
        {
            if (fret >= 0)
                notes.push_back (openStrings[stringIndex] + fret);
            ++stringIndex;
        }
        if (upwards)
            std::reverse (notes.begin(), notes.end());

        const auto spread = 0.012 / beat;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            auto t = touch;
            t.level *= upwards ? 0.7f : 1.0f;
            note (atBeat + spread * (double) i, notes[i], beats, t);
        }
    }

    /** The finished clip: the tail folded onto the start, levelled to a guitar's. */
    juce::AudioBuffer<float> finish() const
    {
        juce::AudioBuffer<float> clip (1, (int) length);
        clip.clear();
        auto* samples = clip.getWritePointer (0);
        for (size_t i = 0; i < out.size(); ++i)
            samples[i % length] += out[i];

        const auto peak = clip.getMagnitude (0, clip.getNumSamples());
        if (peak > 0.0f)
            clip.applyGain (0.35f / peak);
        return clip;
    }

private:
    double beat;
    size_t length;
    juce::Random random;
    std::vector<float> out;
};

// Open chord shapes, as frets from the low E string.
using Shape = std::array<int, 6>;
const Shape eMinor { 0, 2, 2, 0, 0, 0 }, cMajor { -1, 3, 2, 0, 1, 0 }, gMajor { 3, 2, 0, 0, 0, 3 }, dMajor { -1, -1, 0, 2, 3, 2 };

juce::AudioBuffer<float> cleanArpeggio()
{
    Loop loop (84.0, 4, 11);
    const int shapes[4][4] = { { 45, 52, 57, 60 }, { 48, 55, 60, 64 }, { 43, 50, 55, 59 }, { 40, 47, 52, 55 } };
    for (int bar = 0; bar < 4; ++bar)
        for (int step = 0; step < 8; ++step)
        {
            const int order[] = { 0, 1, 2, 3, 2, 1, 2, 3 };
            loop.note (bar * 4 + step * 0.5, shapes[bar][order[step]], 2.0, { 0.55f + 0.1f * (step == 0) });
        }
    return loop.finish();
}

juce::AudioBuffer<float> funkChords()
{
    Loop loop (104.0, 4, 12);
    for (int bar = 0; bar < 4; ++bar)
    {
        const auto base = bar * 4.0;
        const auto fret = bar == 3 ? 7 : 5;
        for (double s : { 0.0, 0.75, 1.5, 2.0, 2.75, 3.5 })
            loop.strum (base + s, { -1, -1, fret + 2, fret, fret + 1, fret }, 0.2, { 0.7f }, s == 0.75 || s == 2.75);
    }
    return loop.finish();
}

juce::AudioBuffer<float> bluesLead()
{
    Loop loop (90.0, 4, 13);
    struct N { double at; int note; double beats; float bend; };
    const N phrase[] = { { 0.0, 57, 0.5, 0 }, { 0.5, 60, 0.5, 0 }, { 1.0, 62, 1.0, 2 }, { 2.5, 60, 0.5, 0 }, { 3.0, 57, 1.0, 0 },
                         { 4.5, 64, 0.5, 0 }, { 5.0, 67, 1.5, 1 }, { 6.5, 64, 0.5, 0 }, { 7.0, 62, 1.0, 0 },
                         { 8.0, 60, 0.5, 0 }, { 8.5, 57, 0.5, 0 }, { 9.0, 55, 1.0, 0 }, { 10.0, 57, 2.0, 0 },
                         { 12.5, 52, 0.5, 0 }, { 13.0, 55, 0.5, 0 }, { 13.5, 57, 2.5, 0.5f } };
    for (const auto& n : phrase)
        loop.note (n.at, n.note, n.beats, { 0.8f, false, n.bend, 0.0f, n.bend > 0 ? 0.25f : 0.1f });
    return loop.finish();
}

juce::AudioBuffer<float> crunchRhythm()
{
    Loop loop (112.0, 4, 14);
    for (int bar = 0; bar < 4; ++bar)
    {
        const auto base = bar * 4.0;
        if (bar % 2 == 0)
        {
            loop.strum (base, gMajor, 1.5, { 0.85f });
            loop.strum (base + 1.5, gMajor, 0.5, { 0.6f }, true);
            loop.strum (base + 2.0, cMajor, 1.0, { 0.85f });
            loop.strum (base + 3.0, cMajor, 1.0, { 0.6f }, true);
        }
        else
        {
            loop.strum (base, dMajor, 1.5, { 0.85f });
            loop.strum (base + 1.5, dMajor, 0.5, { 0.6f }, true);
            loop.strum (base + 2.0, eMinor, 2.0, { 0.85f });
        }
    }
    return loop.finish();
}

juce::AudioBuffer<float> powerChords()
{
    Loop loop (120.0, 4, 15);
    const int roots[] = { 40, 43, 45, 38 };
    for (int bar = 0; bar < 4; ++bar)
        for (int hit = 0; hit < 4; ++hit)
        {
            const auto at = bar * 4.0 + hit;
            const auto root = roots[bar];
            for (int interval : { 0, 7, 12 })
                loop.note (at + interval * 0.002, root + interval, 0.9, { 0.9f });
        }
    return loop.finish();
}

juce::AudioBuffer<float> palmMutes()
{
    Loop loop (132.0, 4, 16);
    for (int bar = 0; bar < 4; ++bar)
        for (int eighth = 0; eighth < 8; ++eighth)
        {
            const auto at = bar * 4.0 + eighth * 0.5;
            if (eighth == 3 || eighth == 7)
                for (int interval : { 0, 7 })
                    loop.note (at, (bar == 3 ? 43 : 40) + interval, 0.45, { 0.9f });
            else
                loop.note (at, 40, 0.4, { 0.85f, true });
        }
    return loop.finish();
}

juce::AudioBuffer<float> metalRiff()
{
    Loop loop (150.0, 4, 17);
    const int riff[16] = { 40, 40, 52, 40, 40, 51, 40, 50, 40, 40, 48, 40, 47, 40, 46, 47 };
    for (int bar = 0; bar < 4; ++bar)
        for (int sixteenth = 0; sixteenth < 16; sixteenth += 2)
        {
            const auto at = bar * 4.0 + sixteenth * 0.25;
            const auto n = riff[(sixteenth + bar * 2) % 16];
            loop.note (at, n, 0.45, { 0.9f, n == 40 });
        }
    return loop.finish();
}

juce::AudioBuffer<float> soloBends()
{
    Loop loop (76.0, 4, 18);
    struct N { double at; int note; double beats; float bend; };
    const N phrase[] = { { 0.0, 69, 1.5, 2 }, { 1.5, 67, 0.5, 0 }, { 2.0, 64, 2.0, 0 },
                         { 4.0, 72, 2.0, 2 }, { 6.0, 69, 1.0, 0 }, { 7.0, 67, 1.0, 0 },
                         { 8.0, 64, 0.5, 0 }, { 8.5, 67, 0.5, 0 }, { 9.0, 69, 3.0, 1 },
                         { 12.0, 76, 2.0, 2 }, { 14.0, 74, 0.5, 0 }, { 14.5, 72, 0.5, 0 }, { 15.0, 69, 1.0, 0 } };
    for (const auto& n : phrase)
        loop.note (n.at, n.note, n.beats, { 0.85f, false, n.bend, 0.0f, 0.3f });
    return loop.finish();
}

juce::AudioBuffer<float> ambientSwell()
{
    Loop loop (60.0, 2, 19);
    loop.strum (0.0, { 0, 2, 2, 1, 0, 0 }, 3.8, { 0.7f, false, 0.0f, 1.2f });
    loop.strum (4.0, { -1, 0, 2, 2, 2, 0 }, 3.8, { 0.7f, false, 0.0f, 1.2f });
    return loop.finish();
}

/** The clip of each file of the demo list. */
using Renderer = juce::AudioBuffer<float> (*)();
const std::map<juce::String, Renderer> renderers {
    { "clean-arpeggio.wav", cleanArpeggio }, { "funk-chords.wav", funkChords }, { "blues-lead.wav", bluesLead },
    { "crunch-rhythm.wav", crunchRhythm },   { "power-chords.wav", powerChords }, { "palm-mutes.wav", palmMutes },
    { "metal-riff.wav", metalRiff },         { "solo-bends.wav", soloBends },   { "ambient-swell.wav", ambientSwell },
};

/** Writes the clip beside the file first, so an interrupted run never leaves half a file. */
bool writeClip (const juce::AudioBuffer<float>& clip, const juce::File& file)
{
    juce::TemporaryFile temporary (file);
    {
        std::unique_ptr<juce::OutputStream> stream (temporary.getFile().createOutputStream());
        if (stream == nullptr)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 16, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        if (! writer->writeFromAudioSampleBuffer (clip, 0, clip.getNumSamples()))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: render_demos <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "render_demos: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& loop : tamsvik::demoLoops (false).loops)
    {
        const auto renderer = renderers.find (loop.fileName);
        if (renderer == renderers.end())
        {
            std::cerr << "render_demos: no clip is written for " << loop.fileName << "\n";
            return 1;
        }

        const auto file = folder.getChildFile (loop.fileName);
        if (! writeClip (renderer->second(), file))
        {
            std::cerr << "render_demos: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
