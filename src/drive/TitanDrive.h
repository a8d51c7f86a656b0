/*
 * Ties one scene model and one GL renderer together behind the Drive interface. Control calls
 * write into the scene, advance moves it on, and render draws whatever state it then holds.
 * buildGl has to succeed before render draws anything, and releaseGl drops the GL objects while
 * the scene keeps its state. Several interface calls have empty bodies or fixed answers here.
 */
#pragma once

#include "drive/Drive.h"
#include "drive/TitanGl.h"
#include "drive/TitanScene.h"

namespace tamsvik::sorrelwick
{
/** The product's drive scene: a thin adapter that answers the windscreen's
    calls from its scene model and its GL renderer. */
class TitanDrive final : public lanternfell::Drive
{
public:
    /** A scene drawn with the given shader sources (the built-in ones unless a test swaps them). */
    explicit TitanDrive (const lanternfell::ShaderSourceTable& sources = lanternfell::ShaderSourceTable::builtIn());
    ~TitanDrive() override = default;

    // Indexed by an object's kind, so the order has to follow the kinds in TitanScene. The last
    // name is empty.
    static constexpr const char* kindNames[TitanScene::kindCount] = { "buoy-red", "buoy-green", "buoy-amber", "" };

    std::string name() const override { return "Titan"; }
    int gearCount() const override { return scene.gearCount; }

    void setGear (int gear) override;
    void setTurbo (bool turbo) override { scene.turbo = turbo; }
    void setSteer (float steer) override;
    void setParked (bool) override {}
    void setWipers (int mode) override { scene.wiperMode = mode; }
    void setSearchlights (bool left, bool right) override;
    void hear (float a, float b) override;
    void setLevel (double) override {}
    void setListening (bool) override {}

    void advance (double seconds) override { scene.advance (seconds); }
    void pose (int gear, bool turbo) override;
    void placeAt (double x, double y, double heading) override;
    void placeAlong (double distance, double seconds) override;
    float speed() const override { return (float) scene.speed; }
    float gearSpeed (int gear, bool turbo) const override;
    double fadeSeconds() const override { return 0.45; }
    int landscapeMode() const override { return 2; }
    std::string describeNearby (double radius) const override;

    bool buildGl() override { return gl.build(); }
    std::string lastError() const override { return gl.getLastError(); }
    void releaseGl() override { gl.release(); }
    void render (int width, int height, float scale, unsigned int targetFramebuffer, int x, int y) override;
    int maxFoot() const override { return 0; }
    void setFoot (int) override {}
    // Negative after a release, until a first timing sample has come in.
    float gpuFrameMs() const override { return gl.getFrameMs(); }
    bool readPixels (std::vector<std::uint8_t>& pixels, int& width, int& height) override;
    // The size of the internal frame, after scaling, which can differ from the size passed to
    // render. A release sets it back to 0.
    int frameWidth() const override { return gl.getFrameWidth(); }
    int frameHeight() const override { return gl.getFrameHeight(); }
    void setPasses (int passes) override { gl.setPasses (passes); }
    bool isReady() const override { return false; }
    void setAdvancing (bool) override {}
    bool hitTest (float, float) const override { return true; }

    const TitanScene& getScene() const noexcept { return scene; }
    int getPasses() const noexcept { return gl.getPasses(); }

private:
    // Has to stay declared before the renderer: members are built in this order and destroyed in
    // reverse, and the renderer holds a pointer to the scene.
    TitanScene scene;
    TitanGl gl;
};
} // namespace tamsvik::sorrelwick
