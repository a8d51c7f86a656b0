/*
 * Draws the scene into an offscreen frame with OpenGL and then copies that frame to the caller's
 * framebuffer. build compiles the programs from the source table plus generated constants, then
 * makes textures, vertex arrays and timer queries; until it succeeds, render returns at once. A
 * frame runs its passes in a fixed order: the profile pass fills a texture that the world pass
 * reads, and the later passes blend over the world. The passes only read the shared TitanScene.
 * Building, drawing and releasing need the GL context current, and release returns the object to
 * its unbuilt state.
 */
#include "drive/TitanGl.h"

#include "drive/TitanScene.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tamsvik::sorrelwick
{
using namespace juce::gl;
using Snippets = lanternfell::ShaderSourceTable::Snippets;

namespace
{
constexpr float pi = 3.14159265358979f;
constexpr float degrees = pi / 180.0f;

struct Vec3
{
    float x = 0, y = 0, z = 0;
    Vec3 operator+ (Vec3 o) const { return { x + o.x, y + o.y, z + o.z }; }
    Vec3 operator- (Vec3 o) const { return { x - o.x, y - o.y, z - o.z }; }
    Vec3 operator* (float s) const { return { x * s, y * s, z * s }; }
    float dot (Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross (Vec3 o) const { return { y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x }; }
    // A zero vector comes back unchanged, which avoids a division by zero.
    Vec3 normalised() const { const auto l = std::sqrt (dot (*this)); return l > 0 ? *this * (1.0f / l) : *this; }
};

// Unit vector from two angles, with y up. Azimuth starts at +z and turns towards +x: (0, 0) gives
// (0, 0, 1) and (0, 90) gives (1, 0, 0).
Vec3 direction (float elevationDegrees, float azimuthDegrees)
{
    const auto e = elevationDegrees * degrees, a = azimuthDegrees * degrees;
    return { std::cos (e) * std::sin (a), std::sin (e), std::cos (e) * std::cos (a) };
}

/** The fixed lights: the sun, the ringed moon, and the moon's ring tilt. */
struct Lights
{
    Vec3 sun = direction (9.5f, 26.0f);
    Vec3 moon = direction (6.0f, -17.0f);
    float ringTilt = 13.0f * degrees;
    Vec3 storm = direction (0.0f, -30.0f);
};

const Lights& lights()
{
    static const Lights fixed;
    return fixed;
}

// The scene's colours, as 8-bit sRGB; the shaders take them linear.
enum Colour { foam, foamShade, vapourLit, vapourShade, stormDark, skyLow, skyHigh, seaFar, seaNear, mistColour,
              horizon, zenith, seaBody, landGreen, colourCount };

// One row per Colour value, in the order of the enum. A new colour needs its name and its row at
// the same place, or the colours after it shift.
constexpr std::uint8_t colourBytes[colourCount][3] = {
    { 236, 240, 242 }, { 120, 134, 146 }, { 246, 214, 186 }, { 72, 76, 96 }, { 44, 48, 62 },
    { 214, 168, 140 }, { 84, 118, 162 }, { 96, 108, 122 }, { 16, 40, 52 }, { 178, 160, 156 },
    { 218, 166, 132 }, { 38, 74, 128 }, { 6, 30, 42 }, { 58, 70, 46 },
};

/** The colours, linear: each component to the power 2.2, once, on first use. */
const std::array<float, colourCount * 3>& linearColours()
{
    static const auto table = []
    {
        std::array<float, colourCount * 3> t {};
        // The flat index splits into row and component: 7 is row 2, component 1, so the 214 of
        // vapourLit. A byte of 236 comes out at about 0.843.
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = std::pow ((float) colourBytes[i / 3][i % 3] / 255.0f, 2.2f);
        return t;
    }();
    return table;
}

Vec3 colour (Colour c)
{
    const auto& t = linearColours();
    return { t[(size_t) c * 3], t[(size_t) c * 3 + 1], t[(size_t) c * 3 + 2] };
}

// Snippet text: numbers as "%.6f", vectors as vecN(a, b, ...).
std::string num (double v)
{
    char text[64];
    // The fixed six decimals keep a point in the text, so 16.0 becomes "16.000000" and GLSL reads
    // a float, not an integer.
    std::snprintf (text, sizeof (text), "%.6f", v);
    return text;
}

std::string vec (std::initializer_list<double> values)
{
    // The number of values picks the GLSL type: { 700.0, 3.0 } becomes "vec2(700.000000,
    // 3.000000)". GLSL has vec2 to vec4, so pass two to four values.
    std::string s = "vec" + std::to_string (values.size()) + "(";
    auto first = true;
    for (auto v : values)
    {
        s += (first ? "" : ", ") + num (v);
        first = false;
    }
    return s + ")";
}

std::string vec3Of (Vec3 c) { return vec ({ c.x, c.y, c.z }); }

// The sea's ripple layers: tile length, drift speed, turn, weight.
struct RippleLayer { float length, drift, turn, weight; };
// These values go both into the "ripples" snippet and into the offsets that drawWorld computes, so
// shader and C++ share one tile length per layer. The count of three is also written out in the
// snippet's RIP_N and in drawWorld's uniform names; change all of them together.
constexpr std::array<RippleLayer, 3> rippleLayers { { { 34.0f, 1.6f, 0.3f, 0.16f }, { 9.0f, 0.9f, 1.9f, 0.10f }, { 2.6f, 0.5f, 4.1f, 0.05f } } };

// The land: ring distances (also in the scene pass) and height ranges.
constexpr std::array<double, 5> ringDistances { 46000.0, 21000.0, 9000.0, 3800.0, 2200.0 };
// Lowest and highest land height for the ring at the same index in ringDistances. The "world"
// snippet carries both arrays to the shaders.
constexpr std::array<double, 5> ringLow { 300.0, 80.0, 30.0, 12.0, 4.0 };
constexpr std::array<double, 5> ringHigh { 2500.0, 950.0, 380.0, 120.0, 40.0 };
// cloudLength and glitterCell are used twice, in the "scene" snippet and in the wrapping done by
// drawWorld. Keeping one constant for both makes the wrapped offsets fit the shader's tiles.
constexpr double hazeLength = 5200.0, cloudHeight = 1800.0, cloudLength = 4200.0, glitterCell = 1.7;
// The drizzle box's edge length is also the period at which drawDrizzle wraps the box position,
// and it reaches the shader through the "drizzle" snippet.
constexpr double boxSize = 36.0, fallSpeed = 6.5;
constexpr float windX = 0.45f, windZ = 0.18f;
constexpr float shutterSeconds = 1.0f / 45.0f;
// horizonLift sets both the shear in viewOf and the horizon height handed to the glass trails, so
// the two move together.
constexpr float cameraHeight = 2.7f, viewTanY = 0.245f, horizonLift = 0.2f;

std::string array5 (const std::array<double, 5>& values)
{
    std::string s = "float[5](";
    for (size_t i = 0; i < values.size(); ++i)
        s += (i ? ", " : "") + num (values[i]);
    return s + ")";
}

/** What every pass of a frame sees of the camera. */
struct View
{
    Vec3 right, up, forward;
    float camY = cameraHeight, tanX = 1, tanY = viewTanY, shear = 0, aspect = 1, width = 1, height = 1;
};

// Builds the camera's axes from heading, pitch and roll, and the lens values from the frame size.
// It is called again by each pass that needs it; within a frame the inputs are the same, so the
// passes agree on the camera.
View viewOf (const TitanScene& s, int width, int height)
{
    View v;
    const auto h = (float) s.heading;
    // Heading 0 looks along +z with +x to the right; a growing heading turns towards +x. Scene x
    // maps to x here and scene y to z.
    const Vec3 flatForward { std::sin (h), 0.0f, std::cos (h) };
    const Vec3 flatRight { std::cos (h), 0.0f, -std::sin (h) };
    const Vec3 worldUp { 0, 1, 0 };
    const auto p = s.pitch, r = s.roll;
    auto forward = (flatForward * std::cos (p) + worldUp * std::sin (p)).normalised();
    auto up = forward.cross (flatRight).normalised() * -1.0f;
    // The cross product's sign is settled here: up is flipped whenever it points below the
    // horizontal, so the basis does not come out upside down.
    if (up.y < 0) up = up * -1.0f;
    auto right = up.cross (forward).normalised();
    // Roll is applied last, turning right and up about the forward axis, which stays as it is. A
    // positive roll raises the right axis towards up.
    v.right = (right * std::cos (r) + up * std::sin (r)).normalised();
    v.up = (up * std::cos (r) - right * std::sin (r)).normalised();
    v.forward = forward;
    v.camY = cameraHeight + s.heave;
    v.width = (float) width;
    v.height = (float) height;
    v.aspect = (float) width / (float) std::max (1, height);
    v.tanY = viewTanY;
    // The vertical opening is fixed and the horizontal one follows the frame's shape: at 2000 by
    // 1000 the aspect is 2 and tanX is 0.49. A wider frame shows more at the sides.
    v.tanX = viewTanY * v.aspect;
    // With the present constants this is -0.049, a constant tilt of the view that does not touch
    // the camera's axes.
    v.shear = -horizonLift * viewTanY;
    return v;
}

// The subtraction is done in double and only the small remainder becomes a float, so a far-off
// position keeps its fine detail. Flooring also handles negatives: -0.25 gives 0.75, not -0.25.
float fractOf (double v) { return (float) (v - std::floor (v)); }

/** Sets uniforms of the bound program by name; names the program lacks are skipped. */
class Uniforms
{
public:
    // Makes the program current, and the setters write to whichever program is current. Finish
    // with one Uniforms object before making the next, or the values go to the wrong program.
    explicit Uniforms (unsigned int programToUse) : program (programToUse) { glUseProgram (program); }

    // GL returns -1 for a name that is not active in the program and ignores a write to -1. A
    // misspelt name therefore raises no error.
    GLint at (const char* name) const { return glGetUniformLocation (program, name); }
    void set (const char* name, float a) const { glUniform1f (at (name), a); }
    void set (const char* name, float a, float b) const { glUniform2f (at (name), a, b); }
    void set (const char* name, float a, float b, float c) const { glUniform3f (at (name), a, b, c); }
    void set (const char* name, float a, float b, float c, float d) const { glUniform4f (at (name), a, b, c, d); }
    void set (const char* name, Vec3 v) const { glUniform3f (at (name), v.x, v.y, v.z); }
    void setInt (const char* name, int a) const { glUniform1i (at (name), a); }
    void setArray4 (const char* name, const float* values, int count) const { glUniform4fv (at (name), count, values); }

private:
    unsigned int program;
};

void bindTexture (int unit, unsigned int texture)
{
    // The chosen unit stays active, so a later plain glBindTexture acts on that unit.
    glActiveTexture ((GLenum) (GL_TEXTURE0 + unit));
    glBindTexture (GL_TEXTURE_2D, texture);
}

void clearToTransparent()
{
    // The clear colour is context state that other drawing may rely on, so it is saved and put
    // back.
    GLfloat saved[4] {};
    glGetFloatv (GL_COLOR_CLEAR_VALUE, saved);
    glClearColor (0, 0, 0, 0);
    glClear (GL_COLOR_BUFFER_BIT);
    glClearColor (saved[0], saved[1], saved[2], saved[3]);
}

void drainErrors()
{
    // Errors left over from earlier calls would be mistaken for the result of the next glGetError
    // check. The cap of 32 ends the loop even if the context keeps reporting errors.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {}
}

/** Turns each item into one record of five floats, repeated for the six
    vertices of its quad, and uploads them into the bound array's buffer. */
template <typename Item, typename MakeRecord>
size_t uploadQuads (const std::vector<Item>& items, size_t most, std::vector<float>& vertices,
                    unsigned int array, unsigned int buffer, MakeRecord&& makeRecord)
{
    // Items past the limit are dropped. The buffer was allocated for that many records, and a
    // larger upload would be rejected by GL.
    const auto count = std::min (items.size(), most);
    vertices.clear();
    for (size_t i = 0; i < count; ++i)
    {
        const auto record = makeRecord (items[i]);
        // The six vertices of a quad carry identical data; nothing in the record tells them apart.
        // One item takes 6 times 5 floats, or 120 bytes.
        for (int corner = 0; corner < 6; ++corner)
            vertices.insert (vertices.end(), record.begin(), record.end());
    }

    // The array stays bound on return, and the caller's draw call depends on that.
    glBindVertexArray (array);
    glBindBuffer (GL_ARRAY_BUFFER, buffer);
    glBufferSubData (GL_ARRAY_BUFFER, 0, (GLsizeiptr) (vertices.size() * sizeof (float)), vertices.data());
    return count;
}

std::string logOf (unsigned int object, bool isProgram)
{
    GLchar text[2048] {};
    GLsizei length = 0;
    if (isProgram)
        glGetProgramInfoLog (object, (GLsizei) sizeof (text), &length, text);
    else
        glGetShaderInfoLog (object, (GLsizei) sizeof (text), &length, text);
    // The reported length is clamped to the buffer, so a longer log is cut off and an empty one
    // gives an empty string.
    return std::string (text, (size_t) std::clamp (length, 0, (GLsizei) sizeof (text)));
}
} // namespace

// Keeps pointers to both arguments without owning them, so the scene and the source table have to
// outlive this object. No GL call is made here.
TitanGl::TitanGl (TitanScene& sceneToDraw, const lanternfell::ShaderSourceTable& sourcesToUse)
    : scene (&sceneToDraw), sources (&sourcesToUse)
{
}

// Writes the C++ constants out as GLSL declarations, grouped under the names that the sources use
// in their angle-bracket includes. Renaming a group here makes every source that asks for the old
// name fail to expand.
Snippets TitanGl::makeSnippets()
{
    Snippets s;

    s.push_back ({ "world",
        "const float TAN_MIN = " + num (-0.03) + ", TAN_MAX = " + num (0.17) + ";\n"
        "const float PROF_X0 = " + num (-1.3) + ", PROF_X1 = " + num (1.3) + ";\n"
        "const float BMIN[5] = " + array5 (ringLow) + ";\n"
        "const float BMAX[5] = " + array5 (ringHigh) + ";\n"
        "const float HAZE_L = " + num (hazeLength) + ", LAND_HAZE_L = " + num (12000.0) + ";\n" });

    // The ring distances given here are the ones drawProfile uses to scale its offsets. The step
    // count appears twice, as an integer and as a float, and both have to change together.
    s.push_back ({ "profile",
        "const float LA = " + num (ringDistances[0]) + ", LB = " + num (ringDistances[1]) + ", LC = " + num (ringDistances[2])
            + ", DUNE_P = " + num (14.0) + ";\n"
        "const float C0 = " + num (0.5) + ", C1 = " + num (0.6) + ", NEAR0 = " + num (ringDistances[3]) + ", NEAR1 = " + num (ringDistances[4]) + ";\n"
        "const vec2 DUNE_N = " + vec ({ 700.0, 3.0 }) + ";\n"
        "const float R_T = " + num (0.55) + ";\n"
        "const int BAND_STEPS = 16;\n"
        "const float BAND_STEPS_F = " + num (16.0) + ", COLS_F = " + num (1024.0) + ";\n" });

    const auto& l = lights();
    // The moon ring's tilt is passed as its cosine and sine, and the colours are already linear
    // when they are written out.
    s.push_back ({ "scene",
        "const float CORE_W2 = 0.0036, CORE_AMP = 1.1;               // the sun's core in the haze: sigma ~3.4 deg\n"
        "const float MIST_L = " + num (900.0) + ", MIST_DENS = " + num (0.3) + ", MIST_HS = " + num (26.0) + ";\n"
        "const float CLOUD_L = " + num (cloudLength) + ", CLOUD_H = " + num (cloudHeight) + ", CLOUD_AMP = " + num (14.0) + ";\n"
        "const float OIL_L = " + num (40.0) + ";\n"
        "const float MAGIC_CELL = " + num (glitterCell) + ", MAGIC_P = " + num (0.07) + ", MAGIC_T = " + num (5.0) + ";\n"
        "const float SAT_RAD = " + num (0.034) + ", SAT_TC = " + num (std::cos (l.ringTilt)) + ", SAT_TS = " + num (std::sin (l.ringTilt))
            + ", RING_OPEN = " + num (0.22) + ";\n"
        "const vec3 FOAM = " + vec3Of (colour (foam)) + ", FOAM_SH = " + vec3Of (colour (foamShade)) + ";\n"
        "const vec3 VAP_LIT = " + vec3Of (colour (vapourLit)) + ", VAP_SH = " + vec3Of (colour (vapourShade)) + ";\n"
        "const vec3 STORM_D = " + vec3Of (colour (stormDark)) + ";\n"
        "const float STORM_L = " + num (9000.0) + ", FLASH = " + num (2.4) + ";\n" });

    // RIP_N is a literal, while the constants after it come from the table. For layer 0 the loop
    // writes RIP_L0, RIP_C0, RIP_S0 and RIP_W0.
    std::string ripples = "const int RIP_N = 3;\n";
    for (size_t i = 0; i < rippleLayers.size(); ++i)
    {
        const auto n = std::to_string (i);
        const auto& layer = rippleLayers[i];
        ripples += "const float RIP_L" + n + " = " + num (layer.length) + ", RIP_C" + n + " = " + num (layer.drift)
                 + ", RIP_S" + n + " = " + num (layer.turn) + ", RIP_W" + n + " = " + num (layer.weight)
                 + ";   // layer weight = target RMS slope\n";
    }
    s.push_back ({ "ripples", ripples });

    std::string pivots, strokes, panes;
    for (size_t i = 0; i < TitanScene::wipers.size(); ++i)
    {
        const auto& w = TitanScene::wipers[i];
        // The separator goes before each item but the first, since GLSL does not accept a trailing
        // comma in a constructor's argument list.
        const auto sep = i ? ", " : "";
        pivots += sep + vec ({ w.pivotX, w.pivotY });
        strokes += sep + vec ({ w.strokeStart, w.strokeEnd, w.bladeIn, w.bladeOut });
        panes += sep + vec ({ w.paneLeft, w.paneLeftSlope, w.paneRight, w.paneRightSlope });
    }
    s.push_back ({ "glass",
        "const vec3 HUB = " + vec ({ TitanScene::rotorX, TitanScene::rotorY, TitanScene::hubRadius }) + ";\n"
        "const float ROT_R = " + num (TitanScene::rotorRadius) + ";\n"
        "const float WW = " + num (9.0) + ";\n"
        "// the wipers: pivot; stroke start, end, blade in, out; their pane's sides (x = a + b*y in the cabin's pixels)\n"
        "const int NW = " + std::to_string (TitanScene::wipers.size()) + ";\n"
        "const vec2 WP[NW] = vec2[NW](" + pivots + ");\n"
        "const vec4 WA[NW] = vec4[NW](" + strokes + ");\n"
        "const vec4 WM[NW] = vec4[NW](" + panes + ");\n"
        "const vec2 CAB_PX = " + vec ({ TitanScene::cabinWidth, TitanScene::cabinHeight }) + ";\n"
        "const float SB = " + num (0.2) + ", CB = " + num (0.9) + ", YB = " + num (6.0) + ", ZB = " + num (TitanScene::cabinHeight - 6.0)
            + ", SHR = " + num (0.12) + ";\n"
        "const float FLAKE_RATE = " + num (0.9) + ", FILM_RATE = " + num (0.45) + ", CELL = " + num (15.0) + ", FINE = " + num (1.0) + ";\n" });

    s.push_back ({ "drizzle", "const float B = " + num (boxSize) + ", HB = " + num (boxSize / 2.0) + ";\n" });
    return s;
}

// Compiles both stages, links them and stores the program in its slot. On failure the slot is 0
// and lastError names the program, the failing stage and the driver's log, for example "the scene
// shader did not build", a dash, "fragment: " and the log.
bool TitanGl::buildProgram (Program which, const char* name, const char* vertexPath, const char* fragmentPath,
                            const Snippets& vertexSnippets, const Snippets& fragmentSnippets)
{
    const auto program = glCreateProgram();
    std::string failure;

    const auto compile = [&] (GLenum stage, const char* path, const Snippets& snippets, const char* label) -> bool
    {
        // A missing source or snippet is not reported here: assemble then returns just the version
        // line, and the trouble shows up as a failed compile or link.
        const auto text = sources->assemble (path, snippets);
        const auto shader = glCreateShader (stage);
        const GLchar* source = text.c_str();
        glShaderSource (shader, 1, &source, nullptr);
        glCompileShader (shader);
        GLint ok = GL_FALSE;
        glGetShaderiv (shader, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE)
        {
            failure = std::string (label) + logOf (shader, false);
            glDeleteShader (shader);
            return false;
        }
        glAttachShader (program, shader);
        // Once attached, the shader is only marked for deletion; GL frees it together with the
        // program, so there is no shader name to keep.
        glDeleteShader (shader);
        return true;
    };

    // The fragment stage is not tried when the vertex stage has failed, so the failure text
    // describes the first problem met.
    if (compile (GL_VERTEX_SHADER, vertexPath, vertexSnippets, "vertex: ")
        && compile (GL_FRAGMENT_SHADER, fragmentPath, fragmentSnippets, "fragment: "))
    {
        // Attribute locations take effect at the next link, so these calls have to come before it.
        // A name the program lacks does no harm, which lets one pair of calls serve every vertex
        // shader.
        glBindAttribLocation (program, 0, "aPos");
        glBindAttribLocation (program, 0, "aZero");
        glLinkProgram (program);
        GLint ok = GL_FALSE;
        glGetProgramiv (program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE)
            failure = "link: " + logOf (program, true);
    }

    // Each failure path writes a label first, so the text is non-empty even when the driver's log
    // is empty.
    if (! failure.empty())
    {
        glDeleteProgram (program);
        programs[(size_t) which] = 0;
        lastError = std::string ("the ") + name + " shader did not build \xe2\x80\x94 " + failure;
        return false;
    }

    programs[(size_t) which] = program;
    return true;
}

// Creates the GL objects in an order that matters: programs first, since createArrays asks them
// for attribute locations, then textures, arrays and the timer test. It returns false with
// lastError set when no context is current or a program fails, and in the second case it releases
// what was already made.
bool TitanGl::build()
{
    lastError.clear();

    if (! juce::OpenGLHelpers::isContextActive())
    {
        lastError = "no GL context was current to build it in";
        return false;
    }

    // Comes before createTextures, which uploads the scene's noise and ripple images.
    scene->ensureWorld();
    const auto snippets = makeSnippets();
    // Picks snippets in the order asked for. A name that matches nothing is silently left out, and
    // a source that includes it then fails in expandInto.
    const auto only = [&snippets] (std::initializer_list<const char*> names)
    {
        Snippets chosen;
        for (const auto* n : names)
            for (const auto& s : snippets)
                if (s.name == n)
                    chosen.push_back (s);
        return chosen;
    };

    // The chain stops at the first program that fails, so lastError belongs to that one. Each
    // stage gets only the snippets listed for it; an include of another name fails the expansion.
    const auto built = buildProgram (profileProgram, "profile", "titan/full.vert", "titan/profile.frag", {}, only ({ "world", "profile" }))
        && buildProgram (sceneProgram, "scene", "titan/full.vert", "titan/scene.frag", {}, only ({ "world", "scene", "ripples" }))
        && buildProgram (buoyProgram, "buoy", "titan/buoy.vert", "titan/buoy.frag", only ({ "world" }), only ({ "world" }))
        && buildProgram (sprayProgram, "spray", "titan/spray.vert", "titan/capsule.frag", only ({ "world" }), only ({ "world" }))
        && buildProgram (drizzleProgram, "drizzle", "titan/drizzle.vert", "titan/capsule.frag", only ({ "drizzle" }), only ({ "world" }))
        && buildProgram (glassProgram, "glass", "titan/full.vert", "titan/glass.frag", {}, only ({ "glass" }))
        && buildProgram (glassDropProgram, "glass drop", "titan/glass-drop.vert", "titan/glass-drop.frag", {}, {})
        && buildProgram (glassTrailProgram, "glass trail", "titan/glass-trail.vert", "titan/glass-trail.frag", {}, {});

    if (! built)
    {
        const auto reason = lastError;
        release();
        lastError = reason;
        return false;
    }

    GLint maxTexture = 0, maxViewport[2] {};
    glGetIntegerv (GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv (GL_MAX_VIEWPORT_DIMS, maxViewport);
    // The frame is both a texture and a viewport, so the smallest of the limits counts. The floor
    // of 2 matches the lower bound render clamps to, which keeps std::clamp's range valid.
    maxFrameSize = std::max (2, std::min ({ (int) maxTexture, (int) maxViewport[0], (int) maxViewport[1] }));

    createTextures();
    createArrays();
    // Clears errors from the set-up calls, because the timer test decides by glGetError whether
    // queries work.
    drainErrors();
    probeTimerQueries();
    drainErrors();
    return true;
}

void TitanGl::createTextures()
{
    const auto makeImageTexture = [] (const std::vector<std::uint8_t>& pixels)
    {
        GLuint texture = 0;
        glGenTextures (1, &texture);
        glBindTexture (GL_TEXTURE_2D, texture);
        glPixelStorei (GL_UNPACK_ALIGNMENT, 1);
        // Reads imageSize times imageSize pixels of four bytes each, so the vector has to hold at
        // least that much.
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA8, TitanScene::imageSize, TitanScene::imageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The mipmaps are derived from the uploaded level, so this has to follow the upload. The
        // minifying filter below needs them for the texture to be complete.
        glGenerateMipmap (GL_TEXTURE_2D);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        return texture;
    };

    glActiveTexture (GL_TEXTURE0);
    noiseTexture = makeImageTexture (scene->noiseImage);
    rippleTexture = makeImageTexture (scene->rippleImage);

    // Anisotropic filtering is an extension; a context without it reports nothing.
    drainErrors();
    GLfloat maxAnisotropy = 0.0f;
    glGetFloatv (GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    // The ripple texture is still the bound one, so the setting applies to it and not to the
    // noise. The strength is held to 4 even where the context offers more.
    if (glGetError() == GL_NO_ERROR && maxAnisotropy >= 1.0f)
        glTexParameterf (GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min (maxAnisotropy, 4.0f));
    drainErrors();

    glGenTextures (1, &profileTexture);
    glBindTexture (GL_TEXTURE_2D, profileTexture);
    // Only storage is reserved; the content is undefined until the clear below and is then drawn
    // afresh by drawProfile.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA8, profileColumns, profileRows, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLint previous = 0;
    // The framebuffer bound by the caller is remembered and restored, as building may happen while
    // another one is in use.
    glGetIntegerv (GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers (1, &profileFramebuffer);
    glBindFramebuffer (GL_FRAMEBUFFER, profileFramebuffer);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, profileTexture, 0);
    clearToTransparent();
    glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) previous);
    glBindTexture (GL_TEXTURE_2D, 0);
}

void TitanGl::createArrays()
{
    glGenVertexArrays (1, &emptyArray);
    glBindVertexArray (emptyArray);
    glGenBuffers (1, &emptyBuffer);
    glBindBuffer (GL_ARRAY_BUFFER, emptyBuffer);
    // A block of 65536 zero floats feeds attribute 0, one float per vertex. Draws that use this
    // array read no real vertex data, and a single draw must stay within 65536 vertices.
    const std::vector<float> zeros (256 * 1024 / sizeof (float), 0.0f);
    glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) (zeros.size() * sizeof (float)), zeros.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray (0);
    glVertexAttribPointer (0, 1, GL_FLOAT, GL_FALSE, 0, nullptr);

    // Each record: the named attributes packed one after the other, six vertices a record.
    const auto makeRecords = [] (unsigned int program, unsigned int& array, unsigned int& buffer, size_t records,
                                 const char* wide, const char* narrow)
    {
        // Four floats for the wide attribute and one for the narrow make 20 bytes per vertex.
        // uploadQuads writes records of the same five floats, so the two layouts have to change
        // together.
        constexpr GLsizei stride = 5 * sizeof (float);
        glGenVertexArrays (1, &array);
        glBindVertexArray (array);
        glGenBuffers (1, &buffer);
        glBindBuffer (GL_ARRAY_BUFFER, buffer);
        glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) (records * 6 * stride), nullptr, GL_DYNAMIC_DRAW);
        // The location is -1 when the linked program does not use the attribute, and it is then
        // skipped. The pointer call records the buffer bound at that moment, so the buffer is
        // bound first.
        if (const auto at = glGetAttribLocation (program, wide); at >= 0)
        {
            glEnableVertexAttribArray ((GLuint) at);
            glVertexAttribPointer ((GLuint) at, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
        }
        if (const auto at = glGetAttribLocation (program, narrow); at >= 0)
        {
            glEnableVertexAttribArray ((GLuint) at);
            glVertexAttribPointer ((GLuint) at, 1, GL_FLOAT, GL_FALSE, stride, (const void*) (4 * sizeof (float)));
        }
    };

    makeRecords (programs[glassDropProgram], dropArray, dropBuffer, TitanScene::maxDrops, "aDrop", "aDropA");
    makeRecords (programs[glassTrailProgram], trailArray, trailBuffer, TitanScene::maxTrails, "aSeg", "aW");
    // Room for the largest upload is taken once, six vertices of five floats per item, so filling
    // the vectors while drawing does not allocate.
    dropVertices.reserve (TitanScene::maxDrops * 6 * 5);
    trailVertices.reserve (TitanScene::maxTrails * 6 * 5);

    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindVertexArray (0);
}

// Finds out by trial whether GPU timing works: one empty query is run and its result read. If a
// function is missing or an error appears, timerQueries stays false and render falls back to
// timing with the CPU clock.
void TitanGl::probeTimerQueries()
{
    timerQueries = false;

    if (! timerQueriesAllowed || glGenQueries == nullptr || glBeginQuery == nullptr || glEndQuery == nullptr
        || glGetQueryObjectiv == nullptr || glGetQueryObjectui64v == nullptr || glDeleteQueries == nullptr)
        return;

    glGenQueries (4, queries.data());
    glBeginQuery (GL_TIME_ELAPSED, queries[0]);
    glEndQuery (GL_TIME_ELAPSED);

    if (glGetError() == GL_NO_ERROR)
    {
        GLuint64 result = 0;
        // Asking for the result waits until the GPU has it. That is acceptable once during the
        // build; render checks for availability first so that it does not wait.
        glGetQueryObjectui64v (queries[0], GL_QUERY_RESULT, &result);
        timerQueries = glGetError() == GL_NO_ERROR;
    }

    if (! timerQueries)
    {
        // The names are deleted and zeroed, so release does not delete them a second time.
        glDeleteQueries (4, queries.data());
        queries = {};
    }
}

// Deletes the GL objects and resets the sizes, timing and camera history. The handles are zeroed
// as they go, so a second call has nothing left to delete, and build can follow.
void TitanGl::release()
{
    const auto deleteBuffer = [] (unsigned int& b) { if (b != 0) glDeleteBuffers (1, &b); b = 0; };
    const auto deleteArray = [] (unsigned int& a) { if (a != 0) glDeleteVertexArrays (1, &a); a = 0; };
    const auto deleteTexture = [] (unsigned int& t) { if (t != 0) glDeleteTextures (1, &t); t = 0; };
    const auto deleteFramebuffer = [] (unsigned int& f) { if (f != 0) glDeleteFramebuffers (1, &f); f = 0; };

    deleteBuffer (emptyBuffer); deleteBuffer (trailBuffer); deleteBuffer (dropBuffer);
    deleteArray (emptyArray); deleteArray (trailArray); deleteArray (dropArray);
    deleteTexture (noiseTexture); deleteTexture (rippleTexture); deleteTexture (profileTexture); deleteTexture (frameTexture);
    deleteFramebuffer (profileFramebuffer); deleteFramebuffer (frameFramebuffer);

    if (queries[0] != 0)
        glDeleteQueries (4, queries.data());
    queries = {};

    for (auto& p : programs)
    {
        if (p != 0)
            glDeleteProgram (p);
        p = 0;
    }

    frameWidth = frameHeight = 0;
    timerQueries = false;
    queryWrite = queriesInFlight = 0;
    frameMs = -1.0f;
    frameCount = 0;
    cpuStartMs = 0.0;
    // Without a previous camera, the next drizzle pass starts from its own view instead of one
    // left over from before the release.
    previousCamera = false;
}

// Makes the offscreen frame on first use and gives its texture new storage when the size changes.
// With an unchanged size it returns at once and the old picture stays. When it does work, it
// leaves the frame's framebuffer bound.
void TitanGl::prepareFrame (int width, int height)
{
    if (frameFramebuffer == 0)
    {
        glGenFramebuffers (1, &frameFramebuffer);
        glGenTextures (1, &frameTexture);
    }
    else if (width == frameWidth && height == frameHeight)
    {
        return;
    }

    glBindTexture (GL_TEXTURE_2D, frameTexture);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture (GL_TEXTURE_2D, 0);
    glBindFramebuffer (GL_FRAMEBUFFER, frameFramebuffer);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameTexture, 0);
    if (glCheckFramebufferStatus (GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        clearToTransparent();
    frameWidth = width;
    frameHeight = height;
}

void TitanGl::takeSample (float ms)
{
    // The first sample is taken as it is, since a negative value means there is none yet. Later
    // ones move the average by a tenth of the difference: 10 ms followed by a sample of 20 ms
    // gives 11 ms.
    frameMs = frameMs < 0.0f ? ms : frameMs + 0.1f * (ms - frameMs);
}

// Draws into the internal frame at the scaled size, then has present stretch it to the requested
// width and height. The timing covers the passes but not the final copy, and with several passes
// one sample spans them all.
void TitanGl::render (int width, int height, float scale, unsigned int targetFramebuffer, int x, int y)
{
    if (programs[sceneProgram] == 0 || width < 1 || height < 1)
        return;

    const auto useScale = std::isfinite (scale) && scale > 0.0f ? scale : 1.0f;
    // Rounds to the nearest pixel and keeps to the supported range: 801 at scale 0.5 is 400.5 and
    // becomes 401. A scale that is zero, negative or not finite counts as 1.
    const auto w = std::clamp ((int) std::lround ((double) width * useScale), 2, maxFrameSize);
    const auto h = std::clamp ((int) std::lround ((double) height * useScale), 2, maxFrameSize);
    prepareFrame (w, h);
    glBindFramebuffer (GL_FRAMEBUFFER, frameFramebuffer);

    auto measuredOnCpu = false, queryBegun = false;
    if (timerQueries)
    {
        ++frameCount;
        while (queriesInFlight > 0)
        {
            // The oldest unread query of the ring of four. With the write position at 1 and three
            // in flight, (1 - 3 + 4) % 4 gives slot 2, and slots 3 and 0 follow.
            const auto slot = (queryWrite - queriesInFlight + 4) % 4;
            GLint available = 0;
            glGetQueryObjectiv (queries[(size_t) slot], GL_QUERY_RESULT_AVAILABLE, &available);
            // Results are taken oldest first, and the loop stops at one that is not ready, so the
            // CPU does not wait for the GPU.
            if (available == 0)
                break;
            GLuint64 nanoseconds = 0;
            glGetQueryObjectui64v (queries[(size_t) slot], GL_QUERY_RESULT, &nanoseconds);
            takeSample ((float) ((double) nanoseconds / 1.0e6));
            --queriesInFlight;
        }
        // With all four queries still pending, this frame goes untimed, because reusing a slot
        // would lose its result.
        if (queriesInFlight < 4)
        {
            glBeginQuery (GL_TIME_ELAPSED, queries[(size_t) queryWrite]);
            queryWrite = (queryWrite + 1) % 4;
            ++queriesInFlight;
            queryBegun = true;
        }
    }
    else
    {
        // Without queries, the first frame and then each sixtieth is timed. The glFinish calls on
        // both sides make the clock cover only these passes, but they stall the pipeline, hence
        // the long interval.
        measuredOnCpu = frameCount % 60 == 0;
        ++frameCount;
        if (measuredOnCpu)
        {
            glFinish();
            cpuStartMs = juce::Time::getMillisecondCounterHiRes();
        }
    }

    for (int pass = 0; pass < passes; ++pass)
        drawScene();

    // A begun query has to be ended in the same call, since GL allows only one active query of
    // this kind at a time.
    if (queryBegun)
        glEndQuery (GL_TIME_ELAPSED);
    else if (measuredOnCpu)
    {
        glFinish();
        takeSample ((float) (juce::Time::getMillisecondCounterHiRes() - cpuStartMs));
    }

    present (width, height, targetFramebuffer, x, y);
}

// Can be called without render to show the last frame again, at another size or place if wanted.
void TitanGl::present (int width, int height, unsigned int targetFramebuffer, int x, int y)
{
    if (frameFramebuffer == 0 || width < 1 || height < 1)
        return;

    glBindFramebuffer (GL_READ_FRAMEBUFFER, frameFramebuffer);
    glBindFramebuffer (GL_DRAW_FRAMEBUFFER, targetFramebuffer);
    // The frame is stretched to the target rectangle with linear filtering; x and y are its lower
    // left corner in GL's coordinates.
    glBlitFramebuffer (0, 0, frameWidth, frameHeight, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Binds the target for reading as well as drawing, so the caller does not go on with the
    // internal frame bound.
    glBindFramebuffer (GL_FRAMEBUFFER, targetFramebuffer);
}

// Runs one complete pass over the frame. The order carries the picture: depth testing is off, so
// whatever is drawn later lies on top, and the world pass has to cover the frame before anything
// blends over it.
void TitanGl::drawScene()
{
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glDisable (GL_BLEND);
    // The passes up to drawGlass draw with this array and do not bind one themselves. Drops and
    // trails bind their own, so a new pass placed after them has to bind this array again.
    glBindVertexArray (emptyArray);

    drawProfile();
    drawWorld();

    // Premultiplied colour over the frame; the frame keeps its alpha.
    glEnable (GL_BLEND);
    glBlendFuncSeparate (GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    drawBuoys();
    drawSpray();
    drawDrizzle();
    drawGlass();
    drawGlassDrops();
    drawGlassTrails();

    glDisable (GL_BLEND);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindVertexArray (0);
}

void TitanGl::drawProfile()
{
    const auto& s = *scene;
    // The profile has its own framebuffer and viewport; drawWorld switches both back to the frame,
    // and the passes after it rely on that.
    glBindFramebuffer (GL_FRAMEBUFFER, profileFramebuffer);
    glViewport (0, 0, profileColumns, profileRows);
    // The last world pass left the profile texture on unit 2. Unbinding it keeps the texture from
    // being readable while it is the render target, which GL leaves undefined.
    bindTexture (2, 0);
    bindTexture (0, noiseTexture);

    const Uniforms u (programs[profileProgram]);
    u.setInt ("uNoise", 0);
    u.set ("uHR", (float) s.heading);
    u.set ("uHF", 1.0f);
    u.set ("uTh", std::atan2 (lights().sun.x, lights().sun.z));
    u.set ("uCamY", cameraHeight + s.heave);

    // The camera's place in each ring's noise tiles, kept small for float precision.
    float offsets[12] {};
    for (size_t ring = 0; ring < 6; ++ring)
    {
        const auto scale = ring == 5 ? 700.0 : ringDistances[ring] * 0.45;
        // This is the position in tiles modulo 4. For ring 0 the scale is 20700, so a camera at
        // 103500 stands at tile 5: 5 * 0.25 has the fraction 0.25, and times 4 that is 1.
        offsets[ring * 2] = fractOf (s.cameraX / scale * 0.25) * 4.0f;
        offsets[ring * 2 + 1] = fractOf (s.cameraY / scale * 0.25) * 4.0f;
    }
    u.set ("uLand0", offsets[0], offsets[1], offsets[2], offsets[3]);
    u.set ("uLand1", offsets[4], offsets[5], offsets[6], offsets[7]);
    u.set ("uLand2", offsets[8], offsets[9], 0.0f, 0.0f);
    u.set ("uDuneOff", offsets[10], offsets[11]);
    glDrawArrays (GL_TRIANGLES, 0, 3);
}

// Paints the whole frame opaquely with one triangle: sky, land, sea and lights come from a single
// shader fed with the camera, the weather and the fixed lights. It needs the profile texture drawn
// just before.
void TitanGl::drawWorld()
{
    const auto& s = *scene;
    const auto v = viewOf (s, frameWidth, frameHeight);
    const auto& l = lights();
    glBindFramebuffer (GL_FRAMEBUFFER, frameFramebuffer);
    glViewport (0, 0, frameWidth, frameHeight);
    bindTexture (0, noiseTexture);
    bindTexture (1, rippleTexture);
    bindTexture (2, profileTexture);

    const Uniforms u (programs[sceneProgram]);
    u.setInt ("uNoise", 0);
    u.setInt ("uRipple", 1);
    u.setInt ("uProfile", 2);
    u.set ("uRes", v.width, v.height);
    u.set ("uCamR", v.right);
    u.set ("uCamU", v.up);
    u.set ("uCamF", v.forward);
    u.set ("uHR", (float) s.heading);
    u.set ("uHF", 1.0f);
    u.set ("uTan", v.tanX, v.tanY);
    u.set ("uShear", v.shear);
    u.set ("uCamY", v.camY);
    // Exposure falls with the storm and jumps with a flash: full storm without a flash gives 0.75,
    // and a full flash lifts that to 1.0.
    u.set ("uExposure", 0.95f - 0.2f * s.storm + 0.25f * s.flash);

    // Each ripple layer drifts with the wind; the offsets are taken in doubles.
    const char* rippleNames[3] = { "uRip0", "uRip1", "uRip2" };
    const auto windLength = std::hypot (windX, windZ);
    for (size_t i = 0; i < rippleLayers.size(); ++i)
    {
        const auto& layer = rippleLayers[i];
        // Dividing by the wind's length leaves only its direction, so the layer's drift alone sets
        // the speed. The position grows with time and distance, which is why it stays in double
        // until the fraction is taken.
        const auto px = s.cameraX + windX / windLength * layer.drift * s.time;
        const auto pz = s.cameraY + windZ / windLength * layer.drift * s.time;
        const auto c = std::cos ((double) layer.turn), sn = std::sin ((double) layer.turn);
        // The point is turned by the layer's angle and measured in tiles. Dropping whole tiles
        // changes nothing visible, since the ripple texture repeats.
        u.set (rippleNames[i], fractOf ((c * px - sn * pz) / layer.length), fractOf ((sn * px + c * pz) / layer.length));
    }

    // The time restarts every 10000 seconds so that the float keeps enough fine steps for smooth
    // motion; the other passes use the same period.
    u.set ("uMotion", (float) s.speed, (float) std::fmod (s.time, 10000.0), 0.035f + 0.05f * s.storm, s.sprayMist);
    u.set ("uFog", 0.25f + 0.6f * s.storm);
    // Wraps at two cloud lengths: an x of 12600 is 3 lengths, half of that has the fraction 0.5,
    // and times 2 the result is 1.
    const auto cloudX = fractOf ((s.cameraX + 3.0 * s.time) / cloudLength * 0.5) * 2.0f;
    const auto cloudZ = fractOf ((s.cameraY + 1.2 * s.time) / cloudLength * 0.5) * 2.0f;
    u.set ("uCloud", cloudX, cloudZ, 0.5f + 0.25f * s.storm, s.storm);
    u.setInt ("uOilN", 0);
    u.set ("uSun", l.sun);
    // Two axes at right angles to the sun's direction, built from the world's up. This works
    // because the sun is not straight overhead, where the cross product would be zero.
    const auto sunRight = Vec3 { 0, 1, 0 }.cross (l.sun).normalised();
    u.set ("uSunR", sunRight);
    u.set ("uSunU", l.sun.cross (sunRight));
    u.set ("uHorizon", colour (horizon));
    u.set ("uZenith", colour (zenith));
    u.set ("uGlow", 1.3f, 0.66f, 0.3f);
    u.set ("uMist", 0.35f + 0.45f * s.rain);
    u.set ("uLand", colour (landGreen));
    u.set ("uBody", colour (seaBody));

    const auto cellX = s.cameraX / glitterCell, cellZ = s.cameraY / glitterCell;
    // The cell index and the place within the cell travel separately, as one float would lose the
    // fraction far from the origin. At x = 9.35 the index is 5 and the fraction 0.5. The index
    // wraps at 4096 and keeps its sign.
    u.set ("uMagicBase", (float) std::fmod (std::floor (cellX), 4096.0), (float) std::fmod (std::floor (cellZ), 4096.0));
    u.set ("uMagicFrac", fractOf (cellX), fractOf (cellZ));

    const auto moonRight = Vec3 { l.moon.z, 0, -l.moon.x }.normalised();
    const auto moonUp = l.moon.cross (moonRight) * -1.0f;
    u.set ("uSat", l.moon);
    u.set ("uSatR", moonRight);
    u.set ("uSatU", moonUp);
    u.set ("uSatL", Vec3 { l.sun.dot (moonRight), l.sun.dot (moonUp), -l.sun.dot (l.moon) }.normalised());
    u.set ("uSatVis", 0.55f * (1.0f - 0.6f * s.storm));
    u.set ("uVolcF", 0.0f, 0.0f, 1.0f);
    u.set ("uVolcR", 0.0f);
    u.set ("uVolcTop", 0.0f);
    u.set ("uErupt", 0.0f);
    u.set ("uStormF", l.storm);
    u.set ("uStormR", 0.45f + 0.25f * s.storm);
    u.set ("uFlash", s.flash);
    // The flash sits around the storm's direction: a scene value of 1 turns it by 0.3 radians,
    // about 17 degrees.
    const auto flashAzimuth = std::atan2 (l.storm.x, l.storm.z) + s.flashAzimuth * 0.3f;
    u.set ("uFlashP", std::sin (flashAzimuth), 0.12f, std::cos (flashAzimuth));

    // The nearest foam field ahead, if any.
    auto bestField = -1.0;
    Vec3 field;
    for (const auto& f : s.fields)
    {
        const auto dx = f.x - s.cameraX, dz = f.y - s.cameraY, d = std::hypot (dx, dz);
        // Distance alone decides, whatever the direction, and the negative start value means
        // nothing has been found yet. With no field nearer than 1400 the uniform stays at zero;
        // otherwise its third part is 70.
        if (d < 1400.0 && (bestField < 0 || d < bestField))
        {
            bestField = d;
            field = { (float) dx, (float) dz, 70.0f };
        }
    }
    u.set ("uField", field);
    u.set ("uFieldSeed", 0.37f);
    u.set ("uWhite", 1.0f, 0.985f, 0.96f);
    u.set ("uDown", 0.15f + 0.55f * s.storm);
    u.set ("uDash", 0.018f, 0.011f, 0.004f);
    // One bit per searchlight: left is 1, right is 2, both together 3.
    u.setInt ("uFlags", (s.searchLeft ? 1 : 0) | (s.searchRight ? 2 : 0));
    u.set ("uLamp", 1.0f, 0.92f, 0.78f, 0.9f);
    glDrawArrays (GL_TRIANGLES, 0, 3);
}

// Collects the objects in view range in camera coordinates, sorts them by depth and sends them to
// the shader as a uniform array. Nothing is drawn when no object qualifies.
void TitanGl::drawBuoys()
{
    const auto& s = *scene;
    if (s.objects.empty())
        return;

    const auto v = viewOf (s, frameWidth, frameHeight);
    struct Near { float distance; float record[4]; };
    std::array<Near, 16> near {};
    size_t count = 0;

    for (size_t i = 0; i < s.objects.size() && count < near.size(); ++i)
    {
        const auto& o = s.objects[i];
        // The difference is taken in double before the cast, so buoys far from the origin do not
        // jitter. The buoy's foot is at height 0, hence minus the camera's height.
        const Vec3 rel { (float) (o.x - s.cameraX), -v.camY, (float) (o.y - s.cameraY) };
        const Vec3 c { rel.dot (v.right), rel.dot (v.up), rel.dot (v.forward) };
        // The test uses depth along the view, not distance, so objects behind the camera drop out
        // as well.
        if (c.z < 3.0f || c.z > 3000.0f)
            continue;
        // Kind and phase share one float. The phase adds at most 0.875 * 0.125, about 0.11, so the
        // whole part is still the kind; object 5 of kind 1 is sent as 1.078125.
        const auto phase = (float) (i % 8) / 8.0f;
        near[count++] = { c.z, { c.x, c.y, c.z, (float) o.kind + phase * 0.125f } };
    }

    if (count == 0)
        return;

    // Far to near, because without a depth test the nearer buoy has to be painted over the farther
    // one.
    std::sort (near.begin(), near.begin() + (long) count, [] (const Near& a, const Near& b) { return a.distance > b.distance; });
    const auto shown = std::min (count, (size_t) maxBuoys);
    float records[maxBuoys * 4] {};
    // Takes the end of the sorted list, so the farthest are the ones left out. With 10 collected
    // and a limit of 8, entries 2 to 9 are sent, still far to near.
    for (size_t i = 0; i < shown; ++i)
        std::copy (near[count - shown + i].record, near[count - shown + i].record + 4, records + i * 4);

    const Uniforms u (programs[buoyProgram]);
    u.set ("uHR", s.roll);
    u.set ("uTan", v.tanX, v.tanY);
    u.set ("uRes", v.width, v.height);
    u.set ("uShear", v.shear);
    u.set ("uCamY", v.camY);
    u.set ("uExposure", 1.05f - 0.25f * s.storm);
    u.set ("uAmb", 0.32f, 0.36f, 0.44f);
    const auto haze = colour (horizon);
    u.set ("uHaze", haze.x, haze.y, haze.z, (float) hazeLength * 0.35f);
    u.setArray4 ("uBuoy", records, (int) shown);
    u.setInt ("uBuoyN", (int) shown);
    u.set ("uPlay", (float) std::fmod (s.time, 10000.0));
    glDrawArrays (GL_TRIANGLES, 0, (GLsizei) shown * 18);
}

void TitanGl::drawSpray()
{
    const auto& s = *scene;
    // Skips the whole pass when the scene's spray is too weak to matter.
    if (s.sprayDrive() <= 0.01f)
        return;

    const auto v = viewOf (s, frameWidth, frameHeight);
    const Uniforms u (programs[sprayProgram]);
    u.set ("uHR", s.roll);
    u.set ("uHF", (float) std::fmod (s.time, 10000.0));
    u.set ("uTan", v.tanX, v.tanY);
    u.set ("uRes", v.width, v.height);
    u.set ("uShear", v.shear);
    u.set ("uCamY", v.camY);
    u.set ("uSpeed", (float) s.speed);
    u.set ("uDown", 0.15f + 0.55f * s.storm);
    u.set ("uFoam", s.sprayBow, s.sprayMist, s.sprayBurst);
    u.set ("uExposure", 1.0f - 0.2f * s.storm);
    u.set ("uBoost", s.turbo ? 1.0f : 0.0f);
    u.set ("uAmb", 0.4f, 0.43f, 0.48f);
    u.set ("uFoamC", colour (foam));
    glDrawArrays (GL_TRIANGLES, 0, sprayVertices);
}

// Draws the falling drops in a box that repeats around the camera. The shader gets the camera's
// axes of this call and of the previous one, and the remembered basis is replaced on each call.
void TitanGl::drawDrizzle()
{
    const auto& s = *scene;
    const auto v = viewOf (s, frameWidth, frameHeight);
    const Uniforms u (programs[drizzleProgram]);

    // With no earlier view, the present one stands in for it, so the first frame shows no turn of
    // the camera.
    if (! previousCamera)
        previousBasis = { v.right.x, v.right.y, v.right.z, v.up.x, v.up.y, v.up.z, v.forward.x, v.forward.y, v.forward.z };

    u.set ("uCamR", v.right);
    u.set ("uCamU", v.up);
    u.set ("uCamF", v.forward);
    u.set ("uCamRp", previousBasis[0], previousBasis[1], previousBasis[2]);
    u.set ("uCamUp", previousBasis[3], previousBasis[4], previousBasis[5]);
    u.set ("uCamFp", previousBasis[6], previousBasis[7], previousBasis[8]);
    previousBasis = { v.right.x, v.right.y, v.right.z, v.up.x, v.up.y, v.up.z, v.forward.x, v.forward.y, v.forward.z };
    previousCamera = true;

    u.set ("uTan", v.tanX, v.tanY);
    u.set ("uRes", v.width, v.height);
    u.set ("uShear", v.shear);
    u.set ("uCamY", v.camY);
    u.set ("uExpo", shutterSeconds);
    u.set ("uExposure", 1.0f);

    // Where the box of drops stands: the camera, less the drops' fall, wrapped.
    const auto wrap = [] (double value) { return (float) (value - boxSize * std::floor (value / boxSize)); };
    const double fallX = windX * fallSpeed, fallY = -fallSpeed, fallZ = windZ * fallSpeed;
    // Taking the fall away from the camera's position makes the drops move while the camera stands
    // still: each second the height term grows by 6.5.
    u.set ("uBoxBase", wrap (s.cameraX - fallX * s.time), wrap (v.camY - fallY * s.time), wrap (s.cameraY - fallZ * s.time));
    // The box centre lies 0.42 of its edge, 15.12 units, ahead on the level, so most of the drops
    // are in front of the camera. Pitch is left out on purpose of the flat vector.
    const auto centre = Vec3 { v.forward.x, 0, v.forward.z }.normalised() * (float) (boxSize * 0.42);
    u.set ("uBoxCen", centre);
    u.set ("uWind", windX, windZ);
    // The scene's velocity relative to the drops. The vertical part holds only the fall speed,
    // without the camera's heave.
    u.set ("uVel", (float) (s.velocityX - fallX), (float) -fallY, (float) (s.velocityY - fallZ));
    u.set ("uAmb", 0.62f, 0.64f, 0.68f, std::clamp (s.rain, 0.0f, 1.0f));
    u.set ("uDown", 0.15f + 0.55f * s.storm);
    glDrawArrays (GL_TRIANGLES, 0, drizzleVertices);
}

// Covers the frame with one triangle for the glass, wipers and rotor. Stroke and cycle times come
// from the wiper mode, while the angles and the place in the cycle are read from the scene as they
// stand.
void TitanGl::drawGlass()
{
    const auto& s = *scene;
    const auto v = viewOf (s, frameWidth, frameHeight);
    bindTexture (0, noiseTexture);
    const Uniforms u (programs[glassProgram]);
    u.setInt ("uNoise", 0);
    u.set ("uRes", v.width, v.height);
    u.set ("uAspect", v.aspect);
    u.set ("uTan", v.tanX, v.tanY);
    u.set ("uWipe", s.wiperAngles[0], s.wiperAngles[1], 0.0f, 0.0f);
    const auto [stroke, cycle] = TitanScene::wiperTiming (s.wiperMode);
    u.set ("uStroke", s.wiperCycle, stroke, cycle, std::clamp (s.rain, 0.0f, 1.0f));
    u.set ("uRotor", s.rotorAngle, 0.0f);
    glDrawArrays (GL_TRIANGLES, 0, 3);
}

void TitanGl::drawGlassDrops()
{
    const auto& s = *scene;
    if (s.drops.empty())
        return;

    const auto aspect = (float) frameWidth / (float) frameHeight;
    // Drop positions are in the cabin's proportions, and this factor fits them to the frame about
    // the middle. If the frame is twice as wide in shape as the cabin, widen is 0.5 and an x of 1
    // lands at 0.75.
    const auto widen = TitanScene::cabinWidth / TitanScene::cabinHeight / aspect;
    const auto count = uploadQuads (s.drops, TitanScene::maxDrops, dropVertices, dropArray, dropBuffer, [widen] (const auto& d)
    {
        return std::array<float, 5> { 0.5f + (d.x - 0.5f) * widen, d.y, d.radius, d.stretch, d.alpha };
    });
    const Uniforms u (programs[glassDropProgram]);
    u.set ("uRes", (float) frameWidth, (float) frameHeight);
    u.set ("uAspect", aspect);
    // Uses the count that was really uploaded, not the size of the list, as the upload may have
    // been cut to its limit.
    glDrawArrays (GL_TRIANGLES, 0, (GLsizei) count * 6);
}

void TitanGl::drawGlassTrails()
{
    const auto& s = *scene;
    if (s.trails.empty())
        return;

    const auto aspect = (float) frameWidth / (float) frameHeight;
    const auto widen = TitanScene::cabinWidth / TitanScene::cabinHeight / aspect;
    const auto pixels = (float) frameHeight;
    const auto count = uploadQuads (s.trails, TitanScene::maxTrails, trailVertices, trailArray, trailBuffer, [widen, pixels] (const auto& t)
    {
        return std::array<float, 5> { 0.5f + (t.x0 - 0.5f) * widen, t.y0, 0.5f + (t.x1 - 0.5f) * widen, t.y1,
                                      std::max (1.0f, t.width * pixels * std::clamp (t.life, 0.0f, 1.0f)) };
    });
    const Uniforms u (programs[glassTrailProgram]);
    u.set ("uRes", (float) frameWidth, (float) frameHeight);
    // Gives 0.6 with the present lift, the horizon's height as a share of the frame.
    u.set ("uHorizonV", 0.5f + 0.5f * horizonLift);
    u.set ("uSkyLo", colour (skyLow));
    u.set ("uSkyHi", colour (skyHigh));
    u.set ("uSeaFar", colour (seaFar));
    u.set ("uSeaNear", colour (seaNear));
    u.set ("uMistC", colour (mistColour));
    glDrawArrays (GL_TRIANGLES, 0, (GLsizei) count * 6);
}
} // namespace tamsvik::sorrelwick
