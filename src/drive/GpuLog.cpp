/*
 * Formats graphics messages as single lines and appends them to a log that is trimmed as it grows.
 * writeGpuLog derives the product from the label, finds that product's folder and gives append the
 * text from line, which runs each part through clean. Keeping an entry on one line matters because
 * append trims at newlines. A label that yields no product writes nothing.
 */
#include "drive/GpuLog.h"

#include "core/folders/ProductFolders.h"
#include "core/identity/ProductIdentity.h"

#include <juce_opengl/juce_opengl.h>

#include <mutex>

namespace tamsvik::lanternfell
{
std::atomic<GpuLogSink>& gpuLogSink() noexcept
{
    static std::atomic<GpuLogSink> sink { nullptr };
    return sink;
}

void writeGpuLog (const char* label, const char* glDescription, const char* message)
{
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text != nullptr ? text : "")); };
    const auto product = gpulog::productOfLabel (utf8 (label));

    if (product.isEmpty())
        return;

    const auto folder = ProductFolders (product).userProductFolder();
    gpulog::append (folder.getChildFile ("gpu.log"), gpulog::line (utf8 (label), utf8 (glDescription), utf8 (message)),
                    juce::Time::getCurrentTime());
}

namespace gpulog
{
juce::String clean (const juce::String& text)
{
    // CRLF is replaced first, or it would turn into two breaks; "a", CRLF, "b" becomes "a / b".
    auto flat = text.trim().replace ("\r\n", "\n").replace ("\r", "\n").replace ("\t", " ");
    flat = juce::StringArray::fromLines (flat).joinIntoString (" / ").trim();

    if (flat.length() > maxTextLength)
        flat = flat.substring (0, maxTextLength) + "...";

    return flat;
}

juce::String line (const juce::String& label, const juce::String& glDescription, const juce::String& message)
{
    return clean (label) + "  |  GL: " + clean (glDescription.isEmpty() ? juce::String ("no context") : glDescription) + "  |  "
           + clean (message);
}

juce::String productOfLabel (const juce::String& label)
{
    return buildNameOfCaption (label);
}

bool append (const juce::File& log, const juce::String& text, juce::Time now)
{
    // One lock for all callers in this process, so no two threads trim and append at once.
    static std::mutex lock;
    const std::scoped_lock held (lock);

    if (! log.getParentDirectory().createDirectory())
        return false;

    const auto entry = now.formatted ("%Y-%m-%d %H:%M:%S") + "  " + text + "\n";
    const auto size = log.existsAsFile() ? log.getSize() : 0;

    if (size + (juce::int64) entry.getNumBytesAsUTF8() > sizeLimit && size > keptTail)
    {
        // Keep the newest part, from the first whole line of it, through a
        // temporary file so the log is never left half written.
        juce::MemoryBlock bytes;
        if (log.loadFileAsData (bytes) && (juce::int64) bytes.getSize() > keptTail)
        {
            const auto* data = static_cast<const char*> (bytes.getData());
            auto from = (size_t) (bytes.getSize() - (size_t) keptTail);
            // Moves on to a byte that follows a newline. If the log were "aaaa", newline, "bbbb",
            // newline and the tail seven bytes, from would go from 3 to 5 and the kept part would
            // start at "bbbb".
            while (from < bytes.getSize() && from > 0 && data[from - 1] != '\n')
                ++from;

            juce::TemporaryFile cut (log);
            {
                // The enclosing block closes this stream before the temporary file replaces the
                // log.
                juce::FileOutputStream out (cut.getFile());
                if (! out.openedOk() || ! out.write (data + from, bytes.getSize() - from))
                    return false;
            }
            if (! cut.overwriteTargetFileWithTemporary())
                return false;
        }
    }

    // JUCE opens an existing file at its end, so this appends.
    juce::FileOutputStream out (log);
    if (! out.openedOk())
        return false;

    return out.writeText (entry, false, false, nullptr);
}

juce::String describeCurrentContext()
{
    using namespace juce::gl;

    // glGetString needs a current context; line shows an empty description as "no context".
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        return {};

    const auto text = [] (GLenum which)
    {
        const auto* s = reinterpret_cast<const char*> (glGetString (which));
        return s != nullptr ? juce::String (juce::CharPointer_UTF8 (s)) : juce::String ("?");
    };
    return text (GL_RENDERER) + " / " + text (GL_VENDOR) + " / " + text (GL_VERSION);
}
} // namespace gpulog
} // namespace tamsvik::lanternfell
