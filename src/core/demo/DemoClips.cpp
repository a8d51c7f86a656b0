/*
 * Finds the product's demo loops on disk, reads the one asked for into memory and hands it to the
 * engine. The folder is looked through again at each call, so an index counts the files present at
 * that moment. Both setPlaying and select go through load, which reads a file only when it is not
 * the one last loaded.
 */
#include "core/demo/DemoClips.h"

#include "core/folders/ProductFolders.h"
#include "dsp/engine/AmpEngine.h"
#include "files/JuceFileReading.h"

namespace tamsvik
{

DemoClips::DemoClips (dsp::AmpEngine& audioEngine, const Product& productToPlay)
    : engine (audioEngine), product (productToPlay)
{
}

juce::Array<juce::File> DemoClips::files (juce::StringArray* titles) const
{
    const auto& list = demoLoops (product.isBass());
    const auto folder = ProductFolders (product.name, product.factoryRoot).factoryFolder().getChildFile (list.folder);
    juce::Array<juce::File> present;

    for (const auto& loop : list.loops)
    {
        const auto file = folder.getChildFile (loop.fileName);

        if (! file.existsAsFile())
            continue;

        present.add (file);

        // Added in step with the file, so title n belongs to file n even when earlier loops are
        // absent.
        if (titles != nullptr)
            titles->add (loop.title);
    }

    return present;
}

juce::StringArray DemoClips::names() const
{
    juce::StringArray titles;
    files (&titles);
    return titles;
}

bool DemoClips::load (const juce::File& file)
{
    if (file == loaded)
        return true;

    // The formats are registered only when a clip is read, not with every processor.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The reader opens the file itself: a FIFO or a huge file is refused first.
    if (! files::checkReportingRefusal (file, files::FileKind::demoClip))
        return false;

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // The length limit also keeps the cast to int below in range. The negated comparison refuses a
    // NaN rate as well as zero.
    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples < 1 || reader->lengthInSamples > longestClip
        || ! (reader->sampleRate > 0.0))
        return false;

    const auto channels = (int) juce::jmin (2u, reader->numChannels);
    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> clip (channels, length);

    // The right channel is read only when the buffer has two.
    if (! reader->read (&clip, 0, length, 0, true, channels > 1))
        return false;

    engine.setDemoClip (std::move (clip), reader->sampleRate);
    // Noted only after success, so a failed read leaves the engine's clip and this name in
    // agreement.
    loaded = file;
    return true;
}

void DemoClips::setPlaying (bool on)
{
    if (on)
    {
        const auto present = files();
        // Before the first choice chosen is -1, which becomes 0, the first clip present.
        const auto n = juce::jmax (0, chosen);

        if (! juce::isPositiveAndBelow (n, present.size()) || ! load (present[n]))
            on = false;
    }

    playing = on;
    engine.setDemoClipOn (on);
}

bool DemoClips::select (int n)
{
    const auto present = files();

    if (! juce::isPositiveAndBelow (n, present.size()) || ! load (present[n]))
        return false;

    chosen = n;
    playing = true;
    engine.setDemoClipOn (true);
    return true;
}

} // namespace tamsvik
