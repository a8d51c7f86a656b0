/*
 * Turns images into WebP files and describes the sprite sets made from them. An image passes
 * through as straight RGBA bytes, then libwebp's own picture, then an encoded block in memory, and
 * reaches the disk only once encoding has succeeded. A sprite is that path run three times, on the
 * full image and two reduced copies, followed by a description built from the names alone.
 */
#include "face/WebpWriter.h"

#include <webp/encode.h>

#include <vector>

namespace tamsvik::face
{
namespace
{
constexpr int largestSide = 16383;
constexpr int spriteQuality = 70;

// Owns libwebp's picture, so each early return after the import frees its pixel buffer. Copying is
// off because two owners would free the same buffer.
struct Picture
{
    WebPPicture picture {};
    bool ready = false;

    Picture() { ready = WebPPictureInit (&picture) != 0; }
    ~Picture() { WebPPictureFree (&picture); }
    Picture (const Picture&) = delete;
    Picture& operator= (const Picture&) = delete;
};

juce::Image reduced (const juce::Image& image, int divisor)
{
    // Keeps a side from rounding down to nothing: 100 / 4 gives 25, while 3 / 4 would give 0 and
    // becomes 1.
    auto side = [divisor] (int n) { return n / divisor < 2 ? 1 : n / divisor; };
    return image.rescaled (side (image.getWidth()), side (image.getHeight()), juce::Graphics::highResamplingQuality);
}
} // namespace

bool writeWebp (const juce::File& file, const juce::Image& image, int quality)
{
    if (! image.isValid() || image.getWidth() > largestSide || image.getHeight() > largestSide)
        return false;

    const auto width = image.getWidth(), height = image.getHeight();
    // The cast to PixelARGB below holds only for this pixel format, so other formats are converted
    // first.
    const auto argb = image.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readOnly);

    // Straight (not premultiplied) RGBA, as the encoder takes it.
    std::vector<uint8_t> rgba ((size_t) width * (size_t) height * 4);
    bool hasAlpha = false;

    for (int y = 0; y < height; ++y)
    {
        auto* out = rgba.data() + (size_t) y * (size_t) width * 4;

        for (int x = 0; x < width; ++x, out += 4)
        {
            // A copy, so undoing the premultiplication leaves the image alone. Red 64 at alpha 128
            // comes out as about 127.
            auto pixel = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            pixel.unpremultiply();
            out[0] = pixel.getRed();
            out[1] = pixel.getGreen();
            out[2] = pixel.getBlue();
            out[3] = pixel.getAlpha();
            hasAlpha = hasAlpha || pixel.getAlpha() < 255;
        }
    }

    WebPConfig config;

    if (WebPConfigPreset (&config, WEBP_PRESET_DEFAULT, 75.0f) == 0)
        return false;

    // Replaces the preset's 75. The validation that follows turns down a quality outside 0 to 100.
    config.quality = (float) quality;

    if (WebPValidateConfig (&config) == 0)
        return false;

    Picture picture;

    if (! picture.ready)
        return false;

    // The import reads the size and the ARGB choice from the picture, so these are set before it.
    picture.picture.width = width;
    picture.picture.height = height;
    picture.picture.use_argb = 1;

    if (hasAlpha)
    {
        if (WebPPictureImportRGBA (&picture.picture, rgba.data(), width * 4) == 0)
            return false;
    }
    else
    {
        // An opaque image is packed to three bytes a pixel, and the picture is imported without
        // alpha.
        std::vector<uint8_t> rgb ((size_t) width * (size_t) height * 3);

        for (size_t i = 0, n = (size_t) width * (size_t) height; i < n; ++i)
            std::copy_n (rgba.data() + i * 4, 3, rgb.data() + i * 3);

        if (WebPPictureImportRGB (&picture.picture, rgb.data(), width * 3) == 0)
            return false;
    }

    WebPMemoryWriter writer;
    WebPMemoryWriterInit (&writer);
    picture.picture.writer = WebPMemoryWrite;
    picture.picture.custom_ptr = &writer;

    // The folder and file are touched only after a complete encoding, so a failed one leaves an
    // existing file as it was.
    const auto encoded = WebPEncode (&config, &picture.picture) != 0 && writer.size > 0;
    const auto written = encoded && file.getParentDirectory().createDirectory().wasOk()
                         && file.replaceWithData (writer.mem, writer.size);
    // Cleared on success and failure alike, and only after the file has been written from its
    // memory.
    WebPMemoryWriterClear (&writer);
    return written;
}

juce::var spriteEntry (const juce::String& stem, const juce::String& key)
{
    // The returned var takes a counted reference, which keeps the object alive.
    auto* entry = new juce::DynamicObject();
    entry->setProperty (key, stem + ".webp");
    entry->setProperty (key + "1x", stem + "@1x.webp");
    entry->setProperty (key + "Half", stem + "@half.webp");
    return juce::var (entry);
}

juce::var writeSprite (const juce::File& folder, const juce::String& key, const juce::Image& image, int quarterQuality)
{
    return writeSprite (folder, key, key, image, quarterQuality);
}

juce::var writeSprite (const juce::File& folder, const juce::String& stem, const juce::String& key,
                       const juce::Image& image, int quarterQuality)
{
    if (! image.isValid())
        return {};

    writeWebp (folder.getChildFile (stem + ".webp"), image, spriteQuality);
    // Both smaller sizes are reduced from the full image, not from each other: 400 pixels wide
    // gives 200 and 100.
    writeWebp (folder.getChildFile (stem + "@1x.webp"), reduced (image, 2), spriteQuality);
    writeWebp (folder.getChildFile (stem + "@half.webp"), reduced (image, 4), quarterQuality);
    return spriteEntry (stem, key);
}

} // namespace tamsvik::face
