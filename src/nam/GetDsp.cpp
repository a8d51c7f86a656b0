/*
 * Builds a runnable model from a .nam file or from JSON already parsed. The path overload reads
 * the file, limits its nesting, parses it and checks the required keys, then hands over to the
 * JSON overload. That one checks the version, gathers the metadata, and passes the parsed config
 * and the weights to create_dsp. Faults found in the file stage are thrown as
 * NamFileValidationError with the file's name.
 */
#include "nam/GetDsp.h"

#include "files/FileReading.h"
#include "nam/ConfigReading.h"


namespace nam
{
namespace
{
// Counted per thread, so models loading on different threads do not use up each other's depth.
thread_local int nestingDepth = 0;

struct NestingGuard
{
    NestingGuard()
    {
        if (++nestingDepth > limits::maxNestingDepth)
        {
            // A constructor that throws gets no destructor call, so the increment has to be undone
            // here or the thread's count would stay too high.
            --nestingDepth;
            throw std::runtime_error ("Models are nested more than " + std::to_string (limits::maxNestingDepth)
                                      + " deep");
        }
    }

    ~NestingGuard() { --nestingDepth; }
};

/** Deepest nesting of arrays and objects in JSON text, stopping once past the limit. */
bool nestingWithin (const std::string& text, int limit)
{
    int depth = 0;
    // Brackets inside strings are text, not structure: ["[{"] has a depth of 1. Tracking escapes
    // keeps an escaped quote from ending the string early.
    bool inString = false, escaped = false;

    for (const char ch : text)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        }
        else if (ch == '"')
            inString = true;
        else if (ch == '[' || ch == '{')
        {
            // With a limit of 2, [[1]] passes, while a third open bracket ends the scan without
            // reading the rest.
            if (++depth > limit)
                return false;
        }
        else if (ch == ']' || ch == '}')
            --depth;
    }

    return true;
}

// A missing key and an explicit null both mean that no value is given.
std::optional<double> optionalNumber (const nlohmann::json& metadata, const char* key)
{
    const auto found = metadata.find (key);

    if (found == metadata.end() || found->is_null())
        return std::nullopt;

    return found->get<double>();  // a value of another kind throws nlohmann's type error
}
} // namespace

// Gives -1 when the rate is absent or null; a value that is not a number throws.
double get_sample_rate_from_nam_file (const nlohmann::json& document)
{
    const auto found = document.find ("sample_rate");

    if (found == document.end() || found->is_null())
        return -1.0;

    return found->get<double>();
}

ModelMetadata get_metadata (const nlohmann::json& document)
{
    ModelMetadata metadata;
    // The version is mandatory even when only metadata is wanted: at() throws if the key is
    // missing.
    metadata.version = document.at ("version").get<std::string>();
    metadata.sample_rate = get_sample_rate_from_nam_file (document);

    const auto found = document.find ("metadata");

    // Metadata of another kind, such as a string or null, is ignored, but a wrongly typed number
    // inside a metadata object still throws.
    if (found != document.end() && found->is_object())
    {
        metadata.loudness = optionalNumber (*found, "loudness");

        // Levels are kept in single precision.
        if (const auto in = optionalNumber (*found, "input_level_dbu"))
            metadata.input_level = (double) (float) *in;

        if (const auto out = optionalNumber (*found, "output_level_dbu"))
            metadata.output_level = (double) (float) *out;
    }

    return metadata;
}

std::unique_ptr<DSP> get_dsp (const nlohmann::json& document)
{
    // Counts the get_dsp calls active at once on this thread, and is released on every way out,
    // exceptions included.
    const NestingGuard guard;

    if (! document.is_object())
        throw std::runtime_error ("A model must be a JSON object");

    // Checked up front so that a missing key gives a message about the model, not the JSON
    // library's error from the at() calls below.
    for (const char* key : { "version", "architecture", "config" })
        if (! document.contains (key))
            throw std::runtime_error (std::string ("Model is missing its \"") + key + "\"");

    const auto version = document.at ("version").get<std::string>();
    verify_config_version (version);

    const auto architecture = document.at ("architecture").get<std::string>();
    const auto metadata = get_metadata (document);

    const auto weights = document.find ("weights");

    if (weights == document.end())
        throw std::runtime_error ("Corrupted model file is missing weights.");

    // The config is parsed before the weights are read, so a config that is refused costs no
    // weight conversion.
    auto config = parse_model_config_json (architecture, document.at ("config"), metadata.sample_rate);
    return create_dsp (std::move (config), config::readWeights (*weights), metadata);
}

std::unique_ptr<DSP> get_dsp (const std::filesystem::path& file)
{
    // Only the file's name, without its folders, goes into the messages.
    const auto name = file.filename().string();
    const auto read = tamsvik::files::readFile (file.string(), tamsvik::files::FileKind::captureModel);

    // A missing file gets its own wording; other refusals take their reason from the file reader.
    if (read.refusal == tamsvik::files::Refusal::missing)
        throw NamFileValidationError ("Could not validate .nam file [" + name + "]: the file does not exist.");

    if (! read.ok())
        throw NamFileValidationError ("Could not read .nam file [" + name + "]: "
                                      + tamsvik::files::refusalReason (read.refusal, tamsvik::files::FileKind::captureModel) + ".");

    const auto& text = read.bytes;

    // Scans the raw text, so text that is too deep is turned away before a JSON tree is built from
    // it.
    if (! nestingWithin (text, 128))
        throw NamFileValidationError ("Could not parse .nam file [" + name + "]: JSON nested too deeply.");

    nlohmann::json document;

    try
    {
        document = nlohmann::json::parse (text);
    }
    catch (const nlohmann::json::exception& e)
    {
        throw NamFileValidationError ("Could not parse .nam file [" + name + "]: " + e.what());
    }

    if (! document.is_object())
        throw NamFileValidationError ("Invalid .nam file [" + name + "]: root JSON value must be an object.");

    // Weights are required here as well, so their absence is reported with the file's name.
    for (const char* key : { "version", "architecture", "config", "weights" })
        if (! document.contains (key))
            throw NamFileValidationError ("Invalid .nam file [" + name + "]: missing required key \"" + key + "\".");

    // Runs outside the try block: errors from the version check, the config or the weights reach
    // the caller as thrown, without the file's name.
    return get_dsp (document);
}

} // namespace nam
