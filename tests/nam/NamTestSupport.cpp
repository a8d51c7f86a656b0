/*
 * Reads reference files into memory and drives a model over a whole signal for the tests beside
 * it. The JSON reader builds on the text reader, while samples are read as raw floats. An
 * unreadable sample file throws, whereas a missing model folder is recorded as a test failure and
 * yields an empty list.
 */
#include "NamTestSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nam::test
{

std::vector<float> readFloats (const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);

    if (! stream)
        throw std::runtime_error ("cannot read " + file.string());

    const auto size = std::filesystem::file_size (file);
    // The division rounds down, so trailing bytes short of a whole float are ignored: 10 bytes
    // give 2 values.
    std::vector<float> values (size / sizeof (float));
    stream.read (reinterpret_cast<char*> (values.data()), (std::streamsize) (values.size() * sizeof (float)));
    return values;
}

std::string readText (const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

nlohmann::json readJson (const std::filesystem::path& file)
{
    return nlohmann::json::parse (readText (file));
}

std::vector<float> processInBlocks (DSP& model, const std::vector<float>& input, int blockSize)
{
    std::vector<float> output (input.size(), 0.0f);

    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        // The last block may be shorter: 700 samples at 512 run as 512 and then 188.
        const int n = (int) std::min ((size_t) blockSize, input.size() - start);
        const float* in = input.data() + start;
        float* out = output.data() + start;
        model.process (&in, &out, n);
    }

    return output;
}

std::vector<std::string> referenceModelNames()
{
    std::vector<std::string> names;

    if (! haveReferenceData())
    {
        ADD_FAILURE() << "no models in " << (referenceFolder() / "models").string();
        return names;
    }

    for (const auto& entry : std::filesystem::directory_iterator (referenceFolder() / "models"))
        if (entry.path().extension() == ".nam")
            names.push_back (entry.path().stem().string());

    // Directory order is unspecified; sorting keeps the list the same between runs.
    std::sort (names.begin(), names.end());
    return names;
}

} // namespace nam::test
