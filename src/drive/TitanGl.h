#pragma once

#include "drive/ShaderSourceTable.h"

#include <array>
#include <string>
#include <vector>

namespace tamsvik::sorrelwick
{
class TitanScene;

/** The GL half of the drive scene: builds its shader programs and GL objects,
    draws a frame of the scene model offscreen at a reduced scale, blits it
    into the caller's framebuffer and measures the GPU time of a frame.

    OpenGL 3.2 core through JUCE's function table; GL thread only. Timer
    queries and anisotropic filtering are not part of 3.2 core, so they are
    used only when the context offers them.
*/
class TitanGl
{
public:
    enum Program { profileProgram, sceneProgram, buoyProgram, sprayProgram, drizzleProgram,
                   glassProgram, glassDropProgram, glassTrailProgram, programCount };

    static constexpr int profileColumns = 1024, profileRows = 6;
    static constexpr int maxBuoys = 8;
    static constexpr int sprayVertices = 8400, drizzleVertices = 15600;

    explicit TitanGl (TitanScene& sceneToDraw,
                      const lanternfell::ShaderSourceTable& sourcesToUse = lanternfell::ShaderSourceTable::builtIn());
    ~TitanGl() = default;

    /** Builds every program and GL object; on false `lastError` says why and
        nothing stays allocated. */
    bool build();

    /** One frame at width x scale by height x scale, blitted into
        `targetFramebuffer` at x, y with the given size; that framebuffer
        stays bound. */
    void render (int width, int height, float scale, unsigned int targetFramebuffer, int x, int y);
    /** Shows the last rendered frame again, scaled into the target's rectangle; nothing before the first frame. */
    void present (int width, int height, unsigned int targetFramebuffer, int x, int y);

    /** Deletes every GL object and forgets the frame and the timings. */
    void release();

    /** Measures with finishes on every 60th frame even when the context has
        timer queries (the next build stops probing them). */
    void avoidTimerQueries() noexcept { timerQueriesAllowed = false; }

    void setPasses (int count) noexcept { passes = count < 1 ? 1 : (count > 16 ? 16 : count); }
    int getPasses() const noexcept { return passes; }

    bool isBuilt() const noexcept { return programs[sceneProgram] != 0; }
    bool hasTimerQueries() const noexcept { return timerQueries; }
    const std::string& getLastError() const noexcept { return lastError; }
    float getFrameMs() const noexcept { return frameMs; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }
    unsigned int getFrameFramebuffer() const noexcept { return frameFramebuffer; }
    int getFrameCount() const noexcept { return frameCount; }

    /** The snippets of constants written for the sources at build time. */
    static lanternfell::ShaderSourceTable::Snippets makeSnippets();

private:
    bool buildProgram (Program which, const char* name, const char* vertexPath, const char* fragmentPath,
                       const lanternfell::ShaderSourceTable::Snippets& vertexSnippets,
                       const lanternfell::ShaderSourceTable::Snippets& fragmentSnippets);
    void createTextures();
    void createArrays();
    void probeTimerQueries();
    void prepareFrame (int width, int height);
    void takeSample (float ms);
    void drawScene();
    void drawProfile();
    void drawWorld();
    void drawBuoys();
    void drawSpray();
    void drawDrizzle();
    void drawGlass();
    void drawGlassDrops();
    void drawGlassTrails();

    TitanScene* scene;
    std::array<unsigned int, programCount> programs {};
    unsigned int noiseTexture = 0, rippleTexture = 0, profileTexture = 0, profileFramebuffer = 0;
    unsigned int emptyArray = 0, emptyBuffer = 0;
    unsigned int trailArray = 0, trailBuffer = 0, dropArray = 0, dropBuffer = 0;
    std::vector<float> trailVertices, dropVertices;
    unsigned int frameFramebuffer = 0, frameTexture = 0;
    int frameWidth = 0, frameHeight = 0;
    int passes = 1;
    bool timerQueries = false;
    std::array<unsigned int, 4> queries {};
    int queryWrite = 0, queriesInFlight = 0;
    float frameMs = -1.0f;
    int frameCount = 0;
    double cpuStartMs = 0.0;
    std::string lastError;

    const lanternfell::ShaderSourceTable* sources;
    bool timerQueriesAllowed = true;
    int maxFrameSize = 0;
    bool previousCamera = false;
    std::array<float, 9> previousBasis {};
};
} // namespace tamsvik::sorrelwick
