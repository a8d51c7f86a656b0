/*
 * Checks the JSON records and sprite files that the product adds to the web export: dashboard
 * places, knob rings, claimed keys, speeds, navigation lines and filter signs. The records are
 * built straight from the product's layout geometry and a stub drive, so no editor is opened. The
 * stub's simple speed rule lets the expected km/h values be worked out by hand. Key lists are
 * compared in order, and some values as text, so a change of order or number spelling also fails.
 */
#include "panel/web/FaceSprites.h"
#include "panel/web/JsonText.h"
#include "panel/web/ProductExtras.h"

#include "core/FaceLayout.h"
#include "drive/Drive.h"
#include "support/TestFolders.h"

#include "KeysOf.h"

#include <gtest/gtest.h>

using namespace tamsvik;

namespace
{
using test::keysOf;

/** A scene that only knows its speeds: gear g runs at 10 (g + 1) m/s, twice that with TURBO. */
class SpeedsOnly : public lanternfell::Drive
{
public:
    std::string name() const override { return "Test"; }
    int gearCount() const override { return 3; }
    void setGear (int) override {}
    void setTurbo (bool) override {}
    void setSteer (float) override {}
    void setParked (bool) override {}
    void setWipers (int) override {}
    void setSearchlights (bool, bool) override {}
    void hear (float, float) override {}
    void setLevel (double) override {}
    void setListening (bool) override {}
    void advance (double) override {}
    void pose (int, bool) override {}
    void placeAt (double, double, double) override {}
    void placeAlong (double, double) override {}
    float speed() const override { return 0.0f; }
    // Gears count from 0: gear 1 gives 20 m/s, or 40 m/s with TURBO, which is 144 km/h. The
    // fastest case, gear 2 with TURBO, is 60 m/s or 216 km/h.
    float gearSpeed (int gear, bool turbo) const override { return 10.0f * (float) (gear + 1) * (turbo ? 2.0f : 1.0f); }
    double fadeSeconds() const override { return 0.0; }
    int landscapeMode() const override { return 0; }
    std::string describeNearby (double) const override { return {}; }
    bool buildGl() override { return false; }
    std::string lastError() const override { return {}; }
    void releaseGl() override {}
    void render (int, int, float, unsigned int, int, int) override {}
    int maxFoot() const override { return 0; }
    void setFoot (int) override {}
    float gpuFrameMs() const override { return -1.0f; }
    bool readPixels (std::vector<std::uint8_t>&, int&, int&) override { return false; }
    int frameWidth() const override { return 0; }
    int frameHeight() const override { return 0; }
    void setPasses (int) override {}
    bool isReady() const override { return false; }
    void setAdvancing (bool) override {}
    bool hitTest (float, float) const override { return false; }
};
} // namespace

TEST (WebProductExtras, ZurerHoldsTheDashboardPlacesInOrder)
{
    const auto places = face::web::dashboardPlaces (FaceLayout::product().geometry(), 3);
    const auto record = face::web::zurer (places);

    // StringArray equality depends on order, so moving a key fails here even if its value is
    // unchanged.
    EXPECT_EQ (keysOf (record), juce::StringArray ({ "windscreen", "windscreenCorners", "lever", "turbo", "wiperKeys",
                                                     "wiperKeySize", "gears" }));
    EXPECT_EQ (face::jsonText (record["windscreen"]), "{\r\n  \"x\": 0,\r\n  \"y\": 0,\r\n  \"w\": 1672,\r\n  \"h\": 418\r\n}");
    EXPECT_EQ (record["windscreenCorners"].size(), 6);
    EXPECT_EQ (keysOf (record["lever"]), juce::StringArray ({ "slot", "slotX", "notchX", "notches", "names", "leverWidth",
                                                              "collarSink", "gripBar", "leverBox", "plate", "glowPad" }));
    EXPECT_EQ (record["lever"]["names"].size(), 3);
    // The value is held as a float and widened when written, hence the long spelling of 0.85.
    EXPECT_EQ (face::jsonText (record["lever"]["gripBar"]), "0.8500000238418579");
    EXPECT_EQ (record["turbo"]["kind"].toString(), "pair");
    EXPECT_EQ ((double) record["turbo"]["size"], 62.0);
    EXPECT_EQ (record["wiperKeys"].size(), 4);
    EXPECT_EQ ((int) record["gears"], 3);

    auto noWipers = places;
    // A key size of 0 means there are no wiper keys: the record then leaves out its wiperKeys
    // entry, and wipers gives a void value rather than an empty object.
    noWipers.wiperKeySize = 0.0f;
    EXPECT_TRUE (face::web::zurer (noWipers)["wiperKeys"].isVoid());
    EXPECT_TRUE (face::web::wipers (0.0f).isVoid());
    EXPECT_EQ (face::web::wipers (42.0f)["names"].size(), 4);
}

TEST (WebProductExtras, RingsClaimedKeysAndSpeeds)
{
    const auto rings = face::web::knobRing (FaceLayout::product().geometry(), juce::Colour (0xffff8a3d));
    const auto text = face::jsonText (rings);

    // Searching the written text pins the digits as they reach the file, without tying the test to
    // the order of the keys.
    for (const auto* expected : { "\"litAlpha\": 0.699999988079071", "\"litAlphaHand\": 0.30000001192092896",
                                  "\"glowAlpha\": 0.3499999940395355", "\"glowAlphaHand\": 0.4000000059604645",
                                  "\"rimOfKnob\": 0.46000000834465027", "\"rimAlpha\": 0.800000011920929",
                                  "\"from\": -135", "\"sweep\": 270" })
        EXPECT_TRUE (text.contains (expected)) << expected;

    // The expected value goes through float as well, because 90.8 has no exact binary form and the
    // double 90.8 would differ. 76 is exact in both types and needs no such care.
    EXPECT_EQ ((double) rings["drive"]["radius"], (double) 90.8f);
    EXPECT_EQ ((double) rings["tone"]["knob"], 76.0);

    // A negative first key means that none are claimed. With 16, the second entry holds the next
    // number, 17.
    EXPECT_EQ (face::web::claimedKeys (-1).size(), 0);
    const auto claimed = face::web::claimedKeys (16);
    ASSERT_EQ (claimed.size(), 2);
    EXPECT_EQ ((int) claimed[1]["key"], 17);
    EXPECT_EQ (claimed[1]["does"].toString(), "lights.right");

    SpeedsOnly drive;
    const auto speeds = face::web::speeds (&drive, 5, 0.45);
    // Gear 1 without TURBO and gear 0 with it both run at 20 m/s, so both lists hold 72 km/h, at
    // different indices.
    EXPECT_EQ ((double) speeds["kmh"][1], (double) 20.0f * 3.6);
    EXPECT_EQ ((double) speeds["turboKmh"][0], (double) 20.0f * 3.6);
    EXPECT_EQ (face::jsonText (speeds["ease"]["view1993"]["texelsPerSecond"]),
               "[\r\n  2,\r\n  5,\r\n  10,\r\n  16,\r\n  16\r\n]");
}

TEST (WebProductExtras, SixRowsOfThreeGearsGiveTwoLinesAPlace)
{
    SpeedsOnly drive;
    const juce::StringArray rows { "Clean", "Clean Turbo", "Crunch", "Crunch Turbo", "Hi-Gain", "Hi-Gain Turbo" };
    // A header that shortens its text above 100 km/h.
    auto header = [] (const juce::String& gear, const juce::String& text, int kmh)
    {
        face::web::HeaderText laidOut;
        // At 100 km/h the text is still whole; 101 is the first speed that cuts it, and so the
        // second entry expected in shownByKmh.
        laidOut.shown = kmh > 100 ? gear : gear + " " + text;
        // The line count changes at 201 km/h, within the 216 km/h range, yet shownByKmh has no
        // entry there because the shown text stays the same.
        laidOut.lines = kmh > 200 ? 2 : 1;
        return laidOut;
    };

    const auto lines = face::web::navigationLines (rows, true, &drive, 3, header);
    ASSERT_EQ (lines.size(), 6);

    // With two rows to a gear, row j belongs to place j / 2 and odd rows are the TURBO ones: row 3
    // is place 1 with TURBO. The gear name is in capitals and leaves out the word Turbo.
    const int places[] = { 0, 0, 1, 1, 2, 2 };
    const char* gears[] = { "CLEAN", "CLEAN", "CRUNCH", "CRUNCH", "HI-GAIN", "HI-GAIN" };

    for (int j = 0; j < 6; ++j)
    {
        EXPECT_EQ ((int) lines[j]["place"], places[j]);
        EXPECT_EQ (lines[j]["gear"].toString(), gears[j]);
        EXPECT_EQ ((bool) lines[j]["turbo"], (j & 1) != 0);
    }

    EXPECT_EQ (lines[3]["text"].toString(), "CRUNCH TURBO");
    // Row 3 is gear 1 with TURBO: 40 m/s x 3.6 = 144 km/h.
    EXPECT_EQ ((int) lines[3]["kmh"], 144);
    // 0 always, then the speed where the text was cut: up to 216 km/h (the fastest TURBO).
    EXPECT_EQ (face::jsonText (lines[0]["shownByKmh"]),
               "[\r\n  [\r\n    0,\r\n    \"CLEAN CLEAN\"\r\n  ],\r\n  [\r\n    101,\r\n    \"CLEAN\"\r\n  ]\r\n]");
    // With the flag off, the line is still made but its text is empty.
    EXPECT_EQ (face::web::navigationLines (rows, false, &drive, 3, header)[0]["text"].toString(), "");
}

TEST (WebProductExtras, FilterSignsAreWrittenLitAndUnlit)
{
    test::TemporaryFolder folder;
    face::FaceSprites sprites;
    juce::Image capLight (juce::Image::ARGB, 20, 20, true);
    // Only the middle 10 x 10 pixels are lit; the transparent border around them gives the picture
    // an opaque part smaller than itself.
    capLight.clear ({ 5, 5, 10, 10 }, juce::Colours::white);

    const auto signs = face::web::filterSigns (sprites, folder.get(), { 0, 0, 12, 12 }, capLight,
                                               juce::Colour (0xffff8a3d), juce::Colour (0x20c9b8f5));

    EXPECT_EQ (keysOf (signs), juce::StringArray ({ "hpf", "lpf" }));
    EXPECT_EQ (signs["hpf"]["on"].toString(), "sprites/hpf-on.webp");
    EXPECT_EQ (signs["lpf"]["off"].toString(), "sprites/lpf-off.webp");
    // Two signs, each written lit and unlit, leave four recorded boxes.
    ASSERT_EQ (sprites.opaqueBoxes().size(), 4u);

    // The limit of 24 is twice the 12-unit side of the area passed in, and no opaque box may reach
    // past it.
    for (const auto& [name, box] : sprites.opaqueBoxes())
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, 24, 24).contains (box)) << name;

    // A null image is refused with false, and no empty file may be left behind.
    EXPECT_FALSE (face::web::writePicture (folder / "still.webp", {}));
    EXPECT_FALSE ((folder / "still.webp").exists());
}
