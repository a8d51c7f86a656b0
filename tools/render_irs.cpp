// Renders cabinet descriptions into the factory impulse responses.
//
//     render_irs <descriptions folder> <output folder>
//
// Every "<path>.toml" below the descriptions folder becomes "<path>.wav" below the
// output folder: the cabinet model's render of it, mono, 24-bit, 48 kHz. Each file is
// written beside its final name first, so an interrupted build never leaves half a file.

#include "cabinet/cabir/CabCatalog.h"
#include "cabinet/cabir/CabDescription.h"
#include "cabinet/cabir/synth/PairRenderer.h"
#include "cabinet/ir/RenderedIrWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
    constexpr double renderRate = 48000.0;
    // At 48000 samples a second, 16384 samples last about 341 ms.
    constexpr size_t renderLength = 16384;

    // Returns false after printing the reason; main then ends the run with exit code 1.
    bool renderOne (const fs::path& description, const fs::path& wavFile)
    {
        std::ifstream in (description, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const auto state = tamsvik::CabDescription::parse (text.str());
        // A file that cannot be opened leaves the stream failed and the text empty, so parse has
        // already run on an empty string when this test rejects it.
        if (! in || ! state)
        {
            std::cerr << "render_irs: not a cabinet description: " << description << "\n";
            return false;
        }

        cabir::synth::PairRenderer renderer;
        const auto& table = tamsvik::CabCatalog::helpFor (tamsvik::CabCatalog::kindOf (state->box));
        const auto parts = renderer.renderFiltered (table, state->box, cabir::synth::pairOf (*state), renderLength, renderRate);
        // Only the mix is written, and the call passes no sample rate, so changing renderRate
        // alone tells the writer nothing.
        const auto bytes = cabir::writeWav (parts.mix);

        fs::create_directories (wavFile.parent_path());
        auto partial = wavFile;
        // Appends to the whole name, "a.wav" to "a.wav.partial", so the file stays in the folder
        // of its final name and the rename needs no copy.
        partial += ".partial";
        {
            std::ofstream out (partial, std::ios::binary | std::ios::trunc);
            out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
            if (! out)
            {
                std::cerr << "render_irs: cannot write " << partial << "\n";
                return false;
            }
        }
        // The block above has closed the stream, so buffered bytes are flushed before the rename,
        // which replaces a WAV left by an earlier run.
        fs::rename (partial, wavFile);
        return true;
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: render_irs <descriptions folder> <output folder>\n";
        return 2;
    }

    const fs::path source (argv[1]), target (argv[2]);
    std::vector<fs::path> descriptions;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the check below reports it.
    for (const auto& entry : fs::recursive_directory_iterator (source, error))
        if (entry.is_regular_file() && entry.path().extension() == ".toml")
            descriptions.push_back (entry.path());

    if (error || descriptions.empty())
    {
        std::cerr << "render_irs: no descriptions in " << source << "\n";
        return 1;
    }

    // Directory iteration has no specified order; sorting makes every run render, and stop, in the
    // same sequence.
    std::sort (descriptions.begin(), descriptions.end());
    for (const auto& description : descriptions)
    {
        // Keeps the subfolders: "in/a/b.toml" with source "in" and target "out" becomes
        // "out/a/b.wav".
        auto wavFile = target / fs::relative (description, source);
        wavFile.replace_extension (".wav");
        if (! renderOne (description, wavFile))
            return 1;
    }
    return 0;
}
