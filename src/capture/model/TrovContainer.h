#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorvane::nam
{

/** A .trov capture read into its model description and weight tensors. */
struct TrovContents
{
    nlohmann::json document;
    std::vector<std::vector<float>> tensors;
    bool ok = false;
};

/** Reads the compact capture container: a JSON model description whose
    integer "weights" members name tensors of a binary table of 32- or 16-bit
    floats (optionally byte-planar). Every size is checked before anything is
    allocated; a broken file gives ok false, never an exception. */
class TrovReader
{
public:
    static constexpr size_t loaderMaxWeights = 16777216;

    static TrovContents read (const uint8_t* bytes, size_t length, size_t maxWeights);
};

/** The limit of converted text that the loader and the export pass. */
constexpr size_t trovConversionLimit = 67108864;

bool isTrov (const uint8_t* bytes, size_t length) noexcept;

/** The container as compact .nam JSON text; empty on every failure, including
    text (or referenced weights) beyond the limit. */
std::vector<uint8_t> convertTrovToNam (const uint8_t* bytes, size_t length, size_t limit);

/** The metadata of a version-2 header as text values; empty when there is none. */
std::map<std::string, std::string> trovMetadata (const uint8_t* bytes, size_t length);

/** True unless brackets outside strings nest deeper than limit. Inside a
    string a backslash escapes exactly the next byte. */
bool jsonDepthWithin (const char* begin, const char* end, int limit) noexcept;

/** Checks every integer "weights" member: it names one of the tensors, and all
    referenced tensors together (each reference counted) hold at most maxWeights. */
bool checkTensorRefs (const nlohmann::json& document, const std::vector<uint32_t>& counts, uint64_t maxWeights);

/** Replaces each integer "weights" member by the array of its tensor's values;
    false for an index outside the table. */
bool expandTensorRefs (nlohmann::json& document, const std::vector<std::vector<float>>& tensors);

/** IEEE 754 binary16 to binary32. */
float decodeHalf (uint16_t half) noexcept;

} // namespace quorvane::nam
