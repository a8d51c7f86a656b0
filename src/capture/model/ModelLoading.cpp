/*
 * Turns the bytes of a model into one or two built instances together with their ModelInfo. A
 * container takes one of two routes: when directBuildable accepts its document, the models are
 * built straight from the tensors; otherwise it is converted to model text and joins the route
 * that plain text takes. The text route checks the nesting depth before parsing, then builds from
 * the parsed document. On both routes ModelInfo comes first, because it decides how many instances
 * are needed. Failures leave as exceptions.
 */
#include "capture/model/ModelLoading.h"

#include "nam/Container.h"
#include "nam/GetDsp.h"
#include "nam/ModelConfig.h"

#include <stdexcept>

namespace quorvane::nam
{
namespace
{
using json = nlohmann::json;

constexpr int maxTextDepth = 128;

// Searches objects and arrays at all levels. Weights inside a config rule out the direct route,
// since buildSingle hands over a single tensor, the one named beside the config.
bool holdsWeightsMember (const json& value, int depth)
{
    if (depth > maxTextDepth)
        return true;  // too deep to tell: let the converting path decide

    if (value.is_object())
    {
        for (const auto& [key, inner] : value.items())
            if (key == "weights" || holdsWeightsMember (inner, depth + 1))
                return true;
    }
    else if (value.is_array())
    {
        for (const auto& element : value)
            if (holdsWeightsMember (element, depth + 1))
                return true;
    }

    return false;
}

// Checks the shape that buildSingle relies on, but not the tensor index or the version; those are
// checked during the build and throw there.
bool isSingleDirectModel (const json& model)
{
    if (! model.is_object())
        return false;

    const auto architecture = model.find ("architecture");
    // Both lookups are compared with end() below before they are dereferenced, and the order of
    // the && terms keeps it that way.
    const auto config = model.find ("config");

    return architecture != model.end() && architecture->is_string()
        && (*architecture == "Linear" || *architecture == "WaveNet")
        && config != model.end() && config->is_object() && ! holdsWeightsMember (*config, 0);
}

/** The tensor named by the model's integer "weights", or null. */
const std::vector<float>* tensorOf (const json& model, const TrovContents& contents)
{
    const auto found = model.find ("weights");

    // True for signed and unsigned integers alike. Weights written as an array of numbers give
    // null here.
    if (found == model.end() || ! found->is_number_integer())
        return nullptr;

    // Unsigned indices are compared in their own type, so one above the int64_t range is rejected
    // and does not turn negative.
    if (found->is_number_unsigned())
        return found->get<uint64_t>() < contents.tensors.size() ? &contents.tensors[(size_t) found->get<uint64_t>()] : nullptr;

    const auto index = found->get<int64_t>();
    return index >= 0 && (uint64_t) index < contents.tensors.size() ? &contents.tensors[(size_t) index] : nullptr;
}

// The reference points into contents, which must outlive its use.
const std::vector<float>& requireTensor (const json& model, const TrovContents& contents)
{
    if (const auto* tensor = tensorOf (model, contents))
        return *tensor;

    throw std::runtime_error ("Corrupted model file is missing weights.");
}

/** Version check and the model's data record. */
::nam::ModelMetadata modelData (const json& model)
{
    ::nam::verify_config_version (model.at ("version").get<std::string>());
    return ::nam::get_metadata (model);
}

// Reads metadata first, because the config parser needs the sample rate from it. The at() calls
// throw when a member is missing, so an incomplete description ends in an exception and not in a
// half-built model.
ModelPointer buildSingle (const json& model, const TrovContents& contents)
{
    const auto metadata = modelData (model);
    const auto& tensor = requireTensor (model, contents);
    auto config = ::nam::parse_model_config_json (model.at ("architecture").get<std::string>(), model.at ("config"),
                                                   metadata.sample_rate);
    return ::nam::create_dsp (std::move (config), tensor, metadata);
}

// Builds the submodels in document order, each with the tensor its own description names, and
// wraps them in one model that runs at the container's sample rate.
ModelPointer buildContainer (const json& document, const TrovContents& contents)
{
    const auto metadata = modelData (document);
    // The tensor is not used here; the call makes a container fail when its own "weights" names
    // none.
    requireTensor (document, contents);

    std::vector<::nam::container::Submodel> submodels;

    for (const auto& element : document.at ("config").at ("submodels"))
    {
        ::nam::container::Submodel submodel;
        submodel.max_value = element.at ("max_value").get<double>();
        submodel.model = buildSingle (element.at ("model"), contents);
        submodels.push_back (std::move (submodel));
    }

    auto model = std::make_unique<::nam::container::ContainerModel> (std::move (submodels), metadata.sample_rate);

    // Loudness and levels come from the container's own metadata and are set just where it has
    // them. The submodels get theirs through buildSingle.
    if (metadata.loudness)
        model->SetLoudness (*metadata.loudness);

    if (metadata.input_level)
        model->SetInputLevel ((float) *metadata.input_level);

    if (metadata.output_level)
        model->SetOutputLevel ((float) *metadata.output_level);

    return model;
}

[[noreturn]] void refuseContainer() { throw std::runtime_error ("trov: not a capture"); }
} // namespace

bool directBuildable (const nlohmann::json& document)
{
    if (isSingleDirectModel (document))
        return true;

    if (! document.is_object())
        return false;

    const auto architecture = document.find ("architecture");
    const auto config = document.find ("config");

    // Comparing a JSON value with a string is false for other types, so an architecture that is a
    // number is turned away without a type check.
    if (architecture == document.end() || *architecture != "SlimmableContainer" || config == document.end()
        || ! config->is_object())
        return false;

    const auto submodels = config->find ("submodels");

    if (submodels == config->end() || ! submodels->is_array() || submodels->empty())
        return false;

    // A single submodel that does not qualify sends the whole container to the conversion route;
    // the two routes are not mixed.
    for (const auto& element : *submodels)
    {
        if (! element.is_object())
            return false;

        const auto model = element.find ("model");

        if (model == element.end() || ! isSingleDirectModel (*model))
            return false;
    }

    return true;
}

// Expects a document that directBuildable has accepted. The container name must be checked first,
// since buildSingle has no handling for submodels.
ModelPointer buildFromTensors (const TrovContents& contents)
{
    const auto& document = contents.document;
    const auto architecture = document.find ("architecture");

    if (architecture != document.end() && *architecture == "SlimmableContainer")
        return buildContainer (document, contents);

    return buildSingle (document, contents);
}

int loadModelBytes (const uint8_t* bytes, size_t length, int count, ModelPointer (&models)[2], ModelInfo& info)
{
    models[0].reset();
    models[1].reset();
    // Any count other than 1 is taken as 2, which matches the two slots.
    count = count == 1 ? 1 : 2;

    // Declared outside the container branch because text points into it until parsing is done.
    std::vector<uint8_t> converted;
    const char* text = reinterpret_cast<const char*> (bytes);
    size_t textLength = bytes != nullptr ? length : 0;

    if (isTrov (bytes, length))
    {
        const auto contents = TrovReader::read (bytes, length, TrovReader::loaderMaxWeights);

        if (! contents.ok)
            refuseContainer();

        if (directBuildable (contents.document))
        {
            info = ModelInfo (contents.document);
            // An LSTM found anywhere in the model overrides the count, so a caller that asked for
            // 1 must look at the return value.
            const int n = info.isLstm ? 2 : count;

            for (int i = 0; i < n; ++i)
                models[i] = buildFromTensors (contents);

            return n;
        }

        converted = convertTrovToNam (bytes, length, trovConversionLimit);

        // An empty result is how the conversion reports failure, and it is refused with the same
        // error as an unreadable container.
        if (converted.empty())
            refuseContainer();

        text = reinterpret_cast<const char*> (converted.data());
        textLength = converted.size();
    }

    // Model text comes from anywhere: bound its nesting before the parser and
    // the recursive walks over it see it.
    if (! jsonDepthWithin (text, text + textLength, maxTextDepth))
        throw std::runtime_error ("Model text is nested more than " + std::to_string (maxTextDepth) + " levels deep");

    // Parse errors throw, and comments in the text count as errors. Empty input, including null
    // bytes, also ends here with an exception.
    const auto document = json::parse (text, text + textLength, nullptr, true, false);
    info = ModelInfo (document);
    const int n = info.isLstm ? 2 : count;

    for (int i = 0; i < n; ++i)
        models[i] = ::nam::get_dsp (document);

    return n;
}

} // namespace quorvane::nam
