#pragma once

#include "capture/model/ModelLoading.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::nam::test
{

using Bytes = std::vector<uint8_t>;

/** How a test writes a capture container (the product itself never writes one). */
struct TrovOptions
{
    int version = 1;
    bool half = false;
    bool planar = false;
    std::string extension;  // version 2: the metadata JSON text
};

/** Lays out a container from its parts, weights already in table order. */
Bytes writeTrov (const std::string& jsonText, const std::vector<uint32_t>& counts, const std::vector<float>& weights,
                 const TrovOptions& options = {});

/** The same, with raw 16-bit weights (any bit pattern). */
Bytes writeHalfTrov (const std::string& jsonText, const std::vector<uint32_t>& counts, const std::vector<uint16_t>& halves,
                     bool planar = false);

/** A container of a .nam document: every "weights" array becomes a tensor. */
Bytes trovFromNam (nlohmann::json document, const TrovOptions& options = {});

/** Nearest binary16 of a float (round to nearest even), for writing half containers. */
uint16_t toHalf (float value);

Bytes textBytes (const std::string& text);
Bytes readSharedModel (const std::string& fileName);
std::vector<std::string> sharedModelNames();

/** A small Linear model: FIR taps and bias, with its rate and loudness when given. */
nlohmann::json linearModel (std::vector<float> taps, double sampleRate = 48000.0, const double* loudness = nullptr);

/** A test signal: a decaying chord of sines with a little noise, fixed seed. */
std::vector<float> testSignal (int length, double sampleRate = 48000.0);

/** Runs a mono signal through a model in blocks. */
std::vector<float> runModel (::nam::DSP& model, std::vector<float> signal, int blockSize);

} // namespace quorvane::nam::test
