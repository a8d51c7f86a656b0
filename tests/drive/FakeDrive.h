/*
 * Stands in for a real drive, so that a test can see what its caller asked for without a GL
 * context. Calls write into a Record that the test shares, so the record stays readable after the
 * drive is destroyed. The test also sets gpuMs, buildSucceeds and error there to choose what the
 * drive reports back. The remaining calls do nothing or give fixed answers.
 */
#pragma once

#include "drive/Drive.h"

#include <memory>
#include <string>
#include <vector>

namespace tamsvik::test
{
/** A drive that records what the windscreen asks of it and reports the GPU
    time a test sets. */
struct FakeDrive final : lanternfell::Drive
{
    struct Record
    {
        std::vector<double> advances;
        std::vector<int> poses;
        int renders = 0, builds = 0, releases = 0;
        // Wipers start at -1, so that a test can tell "never set" from mode 0.
        int gear = 0, wipers = -1;
        float steer = 0.0f;
        bool left = false, right = false, listening = false;
        float heardA = 0.0f;
        float gpuMs = -1.0f;
        bool buildSucceeds = true;
        std::string error;
    };

    explicit FakeDrive (std::shared_ptr<Record> r) : record (std::move (r)) {}

    std::string name() const override { return "Fake"; }
    int gearCount() const override { return 4; }
    void setGear (int gear) override { record->gear = gear; }
    void setTurbo (bool) override {}
    void setSteer (float steer) override { record->steer = steer; }
    void setParked (bool) override {}
    void setWipers (int mode) override { record->wipers = mode; }
    void setSearchlights (bool l, bool r) override { record->left = l; record->right = r; }
    // Keeps the first value of the latest call as given, sign included; no peak is held.
    void hear (float a, float) override { record->heardA = a; }
    void setLevel (double) override {}
    void setListening (bool listening) override { record->listening = listening; }
    void advance (double seconds) override { record->advances.push_back (seconds); }
    // Logged apart from setGear(): a pose leaves record->gear as it was.
    void pose (int gear, bool) override { record->poses.push_back (gear); }
    void placeAt (double, double, double) override {}
    void placeAlong (double, double) override {}
    float speed() const override { return 5.0f; }
    float gearSpeed (int gear, bool turbo) const override { return (float) gear * (turbo ? 4.0f : 2.0f); }
    double fadeSeconds() const override { return 0.45; }
    int landscapeMode() const override { return 2; }
    std::string describeNearby (double) const override { return {}; }
    // The attempt is counted even when the test has told it to fail.
    bool buildGl() override { ++record->builds; return record->buildSucceeds; }
    std::string lastError() const override { return record->error; }
    void releaseGl() override { ++record->releases; }
    void render (int, int, float, unsigned int, int, int) override { ++record->renders; }
    int maxFoot() const override { return 0; }
    void setFoot (int) override {}
    float gpuFrameMs() const override { return record->gpuMs; }
    bool readPixels (std::vector<std::uint8_t>& pixels, int& width, int& height) override
    {
        width = 2;
        height = 1;
        // Two opaque pixels of different colours, four bytes each: 2 x 1 x 4 = 8 bytes, in step
        // with the width and height above.
        pixels = { 255, 0, 0, 255, 0, 0, 255, 255 };
        return true;
    }
    int frameWidth() const override { return 2; }
    int frameHeight() const override { return 1; }
    void setPasses (int) override {}
    bool isReady() const override { return true; }
    void setAdvancing (bool) override {}
    // Only the left half is hit; x = 0.5 already misses.
    bool hitTest (float x, float) const override { return x < 0.5f; }

    std::shared_ptr<Record> record;
};

} // namespace tamsvik::test
