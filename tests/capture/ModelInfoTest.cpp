/*
 * Checks what is read from a capture's JSON document without playing the model: how far it looks
 * back in samples, the tail that follows from this, whether an LSTM is inside, and an identity
 * hash. It also checks the delay that resampling adds for a pair of host and model rates. The
 * table tests pin exact numbers, so a change in how spans are summed, odd values skipped or limits
 * applied shows up here.
 */
#include "capture/model/ModelInfo.h"

#include <gtest/gtest.h>

using namespace quorvane::nam;
using json = nlohmann::json;

// Spans in series add up, while alternatives do not: a condition model's 9 joins the layers' 2 to
// give 11, but of two submodels with 99 and 2 only the larger counts. Nested content the walk does
// not recognise leaves the sum alone and raises the uncertain flag.
TEST (ModelInfoReceptiveField, FollowsTheArchitecturesSpans)
{
    struct Case { const char* config; int64_t field; bool uncertain; };
    // A layer adds dilation × (kernel size − 1) for each dilation, a head kernel adds its size −
    // 1, and one more sample completes the sum: (1+2+4)×2+1 = 15, and with both heads
    // (1+2)×2+3+(1+2)+1 = 13. Strings and dilations beyond the 32-bit range add nothing and raise
    // the flag; -4 adds nothing without raising it, 2.5 counts as 2 and true as 1. The last sum,
    // 4294967295, is held at 2147483647.
    const Case cases[] = {
        { R"({"layers":[{"dilations":[1,2,4],"kernel_size":3}]})", 15, false },
        { R"({"layers":[{"dilations":[1,2,4],"kernel_sizes":[3,2]}]})", 5, false },  // stops at the shorter array
        { R"({"layers":[{"dilations":[1,2],"kernel_size":3,"head":{"kernel_size":4}}],"head":{"kernel_sizes":[2,3]}})", 13, false },
        { R"({"layers":[{"dilations":[1,2]}]})", 0, false },
        { R"({"layers":[{"dilations":[1],"kernel_size":"3"}]})", 0, true },
        { R"({"layers":[{"dilations":[-4,2],"kernel_size":2}]})", 3, false },
        { R"({"receptive_field":8192})", 8191, false },
        { R"({"receptive_field":1})", 0, false },
        { R"({"receptive_field":"big"})", 0, true },
        { R"({"dilations":[1,2,4,8]})", 16, false },
        { R"({"dilations":[2.5]})", 3, false },
        { R"({"dilations":["x",1]})", 2, true },
        { R"({"dilations":[true,1]})", 3, false },
        { R"({"dilations":[4294967296,1]})", 2, true },
        { R"({"layers":[{"dilations":[1],"kernel_size":2}],"dilations":[3]})", 2, true },
        { R"({"submodels":[{"model":{"config":{"receptive_field":100}}},{"model":{"config":{"dilations":[1]}}}]})", 99, false },
        { R"({"layers":[{"dilations":[1],"kernel_size":2}],"condition_dsp":{"config":{"receptive_field":10}}})", 11, false },
        { R"({"condition_dsp":{"config":{"receptive_field":10}}})", 0, false },  // no layers: no condition model
        { R"({"extra":{"config":{}}})", 0, true },
        { R"({"extra":[{"layers":[]}]})", 0, true },
        { R"({"layers":[{"dilations":[1],"kernel_size":2,"inner":{"receptive_field":4}}]})", 2, true },
        { R"({"layers":[{"dilations":[2147483647],"kernel_size":3}]})", 2147483647, false },
    };

    for (const auto& c : cases)
    {
        // Starts false for each document, so a flag raised by one case cannot carry over into the
        // next.
        bool uncertain = false;
        EXPECT_EQ (receptiveField (json::parse (c.config), uncertain), c.field) << c.config;
        EXPECT_EQ (uncertain, c.uncertain) << c.config;
    }
}

TEST (ModelInfoFields, TailAndFlagsFromTheDocument)
{
    struct Case { const char* document; int32_t tailBase; int32_t extraTail; bool lstm; };
    // The tail base is the receptive field, and an uncertain one gets 48000 samples on top: the
    // third document has a field of 2, hence 48002. It also gets 2048 extra, as does a Linear
    // model even when its field is certain. An LSTM has no span to sum, so it shows only in the
    // flag, also from inside a container.
    const Case cases[] = {
        { R"({"architecture":"WaveNet","config":{"layers":[{"dilations":[1,2,4],"kernel_size":3}]}})", 15, 0, false },
        { R"({"architecture":"Linear","config":{"receptive_field":32}})", 31, 2048, false },
        { R"({"architecture":"WaveNet","config":{"layers":[{"dilations":[1],"kernel_size":2}],"dilations":[3]}})", 48002, 2048, false },
        { R"({"architecture":"LSTM","config":{"num_layers":1}})", 0, 0, true },
        { R"({"architecture":"SlimmableContainer","config":{"submodels":[{"max_value":1,"model":{"architecture":"LSTM","config":{}}}]}})", 0, 0, true },
        { R"({"architecture":"SlimmableContainer","config":{"submodels":[{"max_value":1,"model":{"architecture":"Linear","config":{"receptive_field":5}}}]}})", 4, 2048, false },
        { R"({"architecture":"WaveNet"})", 0, 0, false },
    };

    for (const auto& c : cases)
    {
        const ModelInfo info (json::parse (c.document));
        EXPECT_EQ (info.tailBase, c.tailBase) << c.document;
        EXPECT_EQ (info.extraTail, c.extraTail) << c.document;
        EXPECT_EQ (info.isLstm, c.lstm) << c.document;
        EXPECT_NE (info.identity, 0u);
    }
}

TEST (ModelInfoFields, NestedModelsAreSearchedOnly32LevelsDeep)
{
    // Wraps an LSTM object in the given number of "inner" objects and puts the result under
    // config. With 33 wrappers it is still found, with 34 it is not; the pair pins the exact edge
    // of the search.
    const auto nestedLstm = [] (int depth)
    {
        json value = { { "architecture", "LSTM" } };

        for (int i = 0; i < depth; ++i)
            value = json { { "inner", value } };

        return json { { "architecture", "WaveNet" }, { "config", value } };
    };

    EXPECT_TRUE (ModelInfo (nestedLstm (1)).isLstm);
    EXPECT_TRUE (ModelInfo (nestedLstm (33)).isLstm);
    EXPECT_FALSE (ModelInfo (nestedLstm (34)).isLstm);
}

TEST (ModelInfoIdentity, IgnoresWeightsMetadataAndFloatingValues)
{
    const auto base = json::parse (R"({"version":"0.5.4","architecture":"WaveNet","config":{"layers":[{"channels":4,"gain":0.5,"weights":[1]}]},
                                       "weights":[1,2],"metadata":{"name":"a"},"sample_rate":48000})");
    const auto hash = identityHash (base);

    auto edited = base;
    edited["weights"] = { 3, 4, 5 };
    edited["metadata"]["name"] = "b";
    edited["version"] = "0.5.2";
    edited["config"]["layers"][0]["gain"] = 0.75;
    edited["config"]["layers"][0]["weights"] = json::array();
    EXPECT_EQ (identityHash (edited), hash);

    // Edits a fresh copy of the base through a JSON pointer, so each check changes one value only.
    // The last one turns the gain into the string "0.5": a floating value is ignored, but its type
    // still counts.
    const auto differs = [&base, hash] (const char* pointer, json value)
    {
        auto other = base;
        other[json::json_pointer (pointer)] = std::move (value);
        return identityHash (other) != hash;
    };

    EXPECT_TRUE (differs ("/sample_rate", 44100));
    EXPECT_TRUE (differs ("/config/layers/0/channels", 8));
    EXPECT_TRUE (differs ("/architecture", "LSTM"));
    EXPECT_TRUE (differs ("/config/layers/0/gain", "0.5"));

    // A floating rate counts only as "a floating value".
    auto rate1 = base, rate2 = base;
    rate1["sample_rate"] = 48000.0;
    rate2["sample_rate"] = 44100.0;
    EXPECT_EQ (identityHash (rate1), identityHash (rate2));

    // FNV-1a of nothing is the offset basis.
    EXPECT_EQ (identityHash (json::object()), 2166136261u);
}

TEST (ModelInfoResamplerDelay, DelayAndBound)
{
    struct Case { double host, model; bool resampling; int delay; };
    // The delays fit 32 + 32 × host / model: 44100 against 48000 gives 61.4, so 61, and 96000
    // gives 96. A difference of 0.4 Hz does not start the resampler. A model rate of zero or below
    // stands for 48000.
    const Case cases[] = {
        { 48000.0, 48000.0, false, 0 },  { 48000.4, 48000.0, false, 0 },   { 44100.0, 48000.0, true, 61 },
        { 96000.0, 48000.0, true, 96 },  { 44100.0, 0.0, true, 61 },        { 48000.0, -1.0, false, 0 },
        { 192000.0, 48000.0, true, 160 },
    };

    for (const auto& c : cases)
    {
        const auto d = resamplerDelay (c.host, c.model);
        EXPECT_EQ (d.resampling, c.resampling) << c.host;
        EXPECT_EQ (d.delay, c.delay) << c.host;
        EXPECT_LE (d.delay, resamplerDelayBound (c.host)) << c.host;
        EXPECT_EQ (d.rate, c.model > 0 ? c.model : 48000.0);
    }

    EXPECT_EQ (resamplerDelayBound (48000.0), 64);
    // 0.6 Hz apart is enough to resample, and the delay then reaches the bound for this host rate
    // exactly.
    EXPECT_EQ (resamplerDelay (48000.0, 47999.5 - 0.1).delay, 64);
}
