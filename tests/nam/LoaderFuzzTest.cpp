/*
 * Damages reference models in two ways and checks that loading either throws a std::exception or
 * yields a model that runs. Structural edits change the parsed document and go straight to the
 * loader; byte edits change the file's text, which reaches the loader only if it still parses.
 * Both paths end in loadAndRun, and one generator with a fixed seed drives every choice, so a run
 * repeats exactly.
 */
#include "NamTestSupport.h"

#include "nam/GetDsp.h"

#include <random>

namespace nam::test
{
namespace
{
/** Every number and key of a document, so a mutation can pick one. */
void collectNodes (nlohmann::json& node, std::vector<nlohmann::json*>& numbers, std::vector<nlohmann::json*>& objects)
{
    if (node.is_number())
        numbers.push_back (&node);

    if (node.is_object() && ! node.empty())
        objects.push_back (&node);

    if (node.is_structured())
        for (auto& child : node)
            collectNodes (child, numbers, objects);
}

// Makes one random edit in place. The collected pointers aim into the document and an edit can
// leave them dangling, so they are gathered afresh on each call. Collection starts at config,
// which is itself never removed, only entries inside it.
void mutateStructure (nlohmann::json& document, std::mt19937& random)
{
    std::vector<nlohmann::json*> numbers, objects;
    collectNodes (document["config"], numbers, objects);

    static const nlohmann::json replacements[] = { 0, -1, 1, 2, 3, 7, 300, 65537, 1e9, 0.5, -2.5, "x", nullptr,
                                                   nlohmann::json::array(), nlohmann::json::object(), true };

    switch (random() % 4)
    {
        case 0:
            if (! numbers.empty())
                *numbers[random() % numbers.size()] = replacements[random() % std::size (replacements)];
            break;

        case 1:
            if (! objects.empty())
            {
                auto& object = *objects[random() % objects.size()];
                auto it = object.begin();
                std::advance (it, (long) (random() % object.size()));
                object.erase (it.key());
            }
            break;

        case 2:
            // One weight fewer, or one more in the default case, shifts the count by one against
            // what the configuration asks for.
            if (auto& weights = document["weights"]; weights.is_array() && ! weights.empty())
                weights.erase (weights.begin() + (long) (random() % weights.size()));
            break;

        default:
            document["weights"].push_back (0.25);
            break;
    }
}

void mutateBytes (std::string& text, std::mt19937& random)
{
    // Half of the time edit only the text before the top-level weights, where the configuration is.
    const auto weights = text.rfind ("\"weights\"");
    const size_t span = random() % 2 == 0 && weights != std::string::npos && weights > 0 ? weights : text.size();

    for (int edits = 1 + (int) (random() % 4); edits > 0 && ! text.empty(); --edits)
    {
        // Earlier edits may have shortened the text below span, so the smaller of the two bounds
        // the position.
        const size_t at = random() % std::min (span, text.size());

        switch (random() % 3)
        {
            case 0:  text[at] = "{}[]:,\"0123456789.-e"[random() % 20]; break;
            case 1:  text.erase (at, 1 + random() % 8); break;
            default: text.insert (at, 1, "{}[]\"9-"[random() % 7]); break;
        }
    }
}

/** Loading must give a model or an exception, and a model must run. */
void loadAndRun (const nlohmann::json& document)
{
    // Only loading sits inside the try: an exception from Reset or process escapes and fails the
    // test.
    std::unique_ptr<DSP> model;

    try
    {
        model = get_dsp (document);
    }
    catch (const std::exception&)
    {
        return;
    }

    // The 40 samples processed below exceed this block size of 16, so the run also covers a call
    // longer than Reset was told.
    model->Reset (48000.0, 16);
    std::vector<std::vector<float>> inputs ((size_t) model->NumInputChannels(), std::vector<float> (40, 0.3f));
    std::vector<std::vector<float>> outputs ((size_t) model->NumOutputChannels(), std::vector<float> (40));
    std::vector<const float*> in;
    std::vector<float*> out;

    for (auto& i : inputs)
        in.push_back (i.data());

    for (auto& o : outputs)
        out.push_back (o.data());

    model->process (in.data(), out.data(), 40);
}

TEST (NamLoaderFuzz, MutatedModelsLoadOrFailCleanly)
{
    NAM_REQUIRE_REFERENCE_DATA();
    std::mt19937 random (20240611);
    const char* seeds[] = { "wavenet.nam", "lstm.nam", "synth_convnet_nobn.nam", "synth_linear_direct.nam",
                            "synth_wavenet_l1x1film_blended.nam", "wavenet_condition_dsp.nam", "slimmable_wavenet.nam",
                            "slimmable_container.nam" };

    for (const char* seed : seeds)
    {
        const auto text = readText (referenceFolder() / "models" / seed);
        const auto original = nlohmann::json::parse (text);

        for (int round = 0; round < 150; ++round)
        {
            auto document = original;

            for (int m = 1 + (int) (random() % 3); m > 0; --m)
                mutateStructure (document, random);

            loadAndRun (document);

            auto broken = text;
            mutateBytes (broken, random);
            // With exceptions turned off, parse returns a discarded value for malformed text, and
            // the byte edit of that round ends there.
            const auto parsed = nlohmann::json::parse (broken, nullptr, false);

            if (! parsed.is_discarded())
                loadAndRun (parsed);
        }
    }
}
} // namespace
} // namespace nam::test
