#pragma once

#include "capture/model/ModelInfo.h"
#include "capture/model/TrovContainer.h"
#include "nam/DSP.h"

#include <memory>

namespace quorvane::nam
{

using ModelPointer = std::unique_ptr<::nam::DSP>;

/** Builds count (1 or 2) independent instances of the model in a .nam text or
    .trov container, plus its ModelInfo; an LSTM always gets two. Returns how
    many were written to models (both slots are cleared first). Every failure
    throws: "trov: not a capture" for a broken container, and the errors of the
    model layer and of the JSON parser. Never call it on the audio thread. */
int loadModelBytes (const uint8_t* bytes, size_t length, int count, ModelPointer (&models)[2], ModelInfo& info);

/** A Linear or WaveNet model (or a container of them) whose config holds no
    "weights": it builds straight from the container's tensors. */
bool directBuildable (const nlohmann::json& document);

/** Builds the model of a directly buildable container from its tensors. */
ModelPointer buildFromTensors (const TrovContents& contents);

} // namespace quorvane::nam
