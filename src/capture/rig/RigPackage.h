#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvane::rigplayer
{

using TextMap = std::map<std::string, std::string>;

enum class StageKind : int { nam = 0, ir = 1, eq = 2, other = 3 };
enum class ControlRole : int { channel = 0, gain = 1, boost = 2, topology = 3, generic = 4 };
enum class BandType : int { lowShelf = 0, bell = 1, highShelf = 2, tilt = 3 };

/** A value that may be absent. */
template <typename T>
struct Optional
{
    T value {};
    bool hasValue = false;

    void set (T v) { value = v; hasValue = true; }
};

/** A high- or low-pass cut of a stage; hz 0 or dbPerOct 0 means off. */
struct EdgeFilter
{
    double hz = 0.0;
    int dbPerOct = 0;
    std::string placement = "post";

    bool isOn() const noexcept { return hz > 0.0 && dbPerOct > 0; }
};

/** How a capture's clean signal lines up with its output. */
struct CleanMatch
{
    int lagSamples = 0;            // 0 .. 48000
    int polarity = 1;              // -1 or 1
    std::vector<double> allpassHz; // at most 2 corners, each >= 1
};

struct RigControl
{
    std::string name;
    ControlRole role = ControlRole::generic;
    std::vector<std::string> values;
    std::vector<std::string> labels;
    int sweep = 0;
};

struct ModelFile
{
    std::string file;
    TextMap settings;
    double inputDb = 0.0;
    Optional<int> lagSamples;
    Optional<int> inputLagSamples;
    Optional<int> polarity;
    Optional<int> epochs;
    Optional<double> esr;
    Optional<CleanMatch> cleanMatch;
    double outputDb = 0.0;
};

struct ModelSet
{
    std::string displayName;
    std::string rigId;
    std::string slot;
    std::vector<RigControl> controls;
    std::vector<ModelFile> modelFiles;

    /** The first model file whose settings equal the given ones exactly. */
    const ModelFile* findModelFile (const TextMap& settings) const;

    /** Moves one control to a new value and picks the model file that fits best;
        settings then hold that file's settings. Null (settings unchanged) when
        nothing fits. */
    const ModelFile* chooseModelFile (TextMap& settings, const std::string& controlName, const std::string& value) const;
};

struct Band
{
    BandType type = BandType::bell;
    double hz = 0.0, q = 0.0, gainDb = 0.0;
    double pivot = 0.5;
};

struct SweptBand
{
    BandType type = BandType::bell;
    double hz = 0.0, q = 0.0;
    double rangeLoDb = 0.0, rangeHiDb = 0.0;
    double pivot = 0.5;
    double hzAtLo = 0.0, hzAtHi = 0.0; // 0: not swept
    double qAtLo = 0.0, qAtHi = 0.0;
    std::string hzBy;
};

struct TonePosition
{
    std::string value;
    std::string label;
    double norm = 0.0;
    double levelDb = 0.0;
    std::vector<double> dbCurve;
    std::vector<Band> bands;
    double hz = 0.0;
    double q = 0.0;
};

/** The measured frequency span of a curve, outside which its ends are held. */
struct TrustedSpan
{
    double loHz = 0.0, hiHz = 0.0;
    int loIndex = 0, hiIndex = 0;
    double spanDb = 0.0;
    int levels = 0;
};

struct CurveGrid
{
    double loHz = 20.0, hiHz = 20000.0;
    int points = 0;
};

struct ToneControl
{
    std::string name;
    int sweep = 0;
    std::string placement = "post";
    std::string reference;
    TextMap operatingPoint;
    std::string defaultValue;
    CurveGrid grid;
    TrustedSpan trusted;
    std::vector<TonePosition> positions;
    std::vector<SweptBand> sweptBands;
};

struct BlendPosition
{
    std::string value;
    std::string label;
    double norm = 0.0;
    double dryDb = -120.0;
    double wetDb = 0.0;
};

struct BlendControl
{
    std::string name;
    int sweep = 0;
    std::string reference;
    std::string dryEnd;
    std::string law = "linear";
    bool gainsMeasured = false;
    int polarity = 1;
    std::string defaultValue;
    TextMap operatingPoint;
    CurveGrid grid;
    TrustedSpan trusted;
    double dryLevelDb = 0.0;
    std::vector<double> dryCurve;
    std::vector<BlendPosition> positions;
};

struct RigStage
{
    StageKind kind = StageKind::other;
    std::string kindText;
    std::string slot;
    std::string gearMake, gearModel, gearType;
    int gearYear = 0;
    std::string gearSerial, gearDesignedIn, gearMadeIn, gearUrl;
    std::string toneType, voicing, circuit;
    double inputDb = 0.0, outputDb = 0.0;
    EdgeFilter highPass, lowPass;
    ModelSet models;
    std::vector<ToneControl> tones;
    std::vector<BlendControl> blends;
    std::vector<std::string> irFiles;
    std::string eqModel;
    TextMap eqDefaults;
    std::vector<std::string> eqHidden;
    bool toneOnly = false;
    bool showCurve = true;
};

struct RigPackage
{
    std::string rigId, name, modeledBy, familyId, picture, url;
    std::vector<RigStage> chain;
};

/** The largest grid a tone or blend curve may have; larger grids count as absent. */
constexpr int maxGridPoints = 8192;

/** Reads the text of a rig description. isRig (optional) tells whether it is one;
    a rejected document gives an empty record. Never throws. */
RigPackage readRigJson (const std::string& text, bool* isRig = nullptr);

/** 0 .. 999999 for 1 to 6 decimal digits (white space around allowed), else -1. */
int parseShortDecimal (const std::string& text);

/** The value a control starts at. */
std::string defaultLabelOf (const RigControl& control);

/** Control name to default value for every control of a set. */
TextMap defaultSettingsOf (const ModelSet& models);

/** clean 0, edge 1, crunch 2, hi-gain 3, modern 4; anything else 0. */
int classifyTone (const std::string& text);

/** pedal 0, preamp or amp 1, empty 2, anything else 3. */
int classifyGear (const std::string& text);

/** The frequency and Q that the filter-position tone of the given name gives to the swept
    bands it drives, at its current value (overrides first, then its default, then its
    reference). */
bool driverValue (const std::vector<ToneControl>& tones, const TextMap& overrides, const std::string& name,
                  double& hz, double& q);

} // namespace quorvane::rigplayer
