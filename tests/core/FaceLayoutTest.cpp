#include "core/ChannelSet.h"
#include "core/FaceLayout.h"
#include "core/SorrelwickProduct.h"

#include <gtest/gtest.h>

using namespace tamsvik;

TEST (FaceLayout, HoldsTheProductsPlaces)
{
    const auto& layout = FaceLayout::product();
    EXPECT_EQ (sorrelwick::makeSkin (channels::sorrelwickChannels()).layout, &layout);
    EXPECT_EQ (layout.rectAt (faceplace::windscreen), juce::Rectangle<float> (0.0f, 0.0f, 1672.0f, 418.0f));
    EXPECT_EQ (layout.pointAt (faceplace::driveKnob), juce::Point<float> (732.7f, 624.5f));
    EXPECT_EQ (layout.at (faceplace::driveKnobSize), 160.0f);
    EXPECT_EQ (layout.rectAt (faceplace::tuner), juce::Rectangle<float> (390.0f, 507.0f, 186.0f, 186.0f));
    EXPECT_EQ (layout.rectAt (faceplace::gateFader), juce::Rectangle<float> (57.0f, 839.0f, 93.0f, 21.0f));
    EXPECT_EQ (layout.pointAt (faceplace::turboKey), juce::Point<float> (1031.5f, 643.3f));
    EXPECT_EQ (layout.integerAt (284), 1);
    EXPECT_EQ (layout.integerAt (752), 8);
    EXPECT_EQ (layout.at (1208), 16.0f);
    EXPECT_EQ (layout.at (1212), 0.0f);
    EXPECT_EQ (layout.at (-4), 0.0f);
    EXPECT_EQ (layout.gearValues(), (std::vector<float> { 587.5f, 627.0f, 666.3f, 704.7f }));
}

TEST (FaceLayout, CombinedScreenIsTheUnionUnlessTheHeaderIsEmpty)
{
    const auto& product = FaceLayout::product();
    EXPECT_EQ (product.rectAt (faceplace::header), juce::Rectangle<float> (123.0f, 531.0f, 154.0f, 22.0f));
    EXPECT_EQ (product.rectAt (faceplace::combinedScreen), juce::Rectangle<float> (123.0f, 531.0f, 154.0f, 91.0f));

    const juce::Rectangle<float> screen { 123.0f, 555.0f, 154.0f, 67.0f };
    const auto flat = FaceLayout::make ({ 123.0f, 531.0f, 154.0f, 0.0f }, screen);
    EXPECT_EQ (flat.rectAt (faceplace::combinedScreen), screen);
    const auto narrow = FaceLayout::make ({ 123.0f, 531.0f, 0.0f, 22.0f }, screen);
    EXPECT_EQ (narrow.rectAt (faceplace::combinedScreen), screen);
}

TEST (FaceLayout, TunerDialLiesInsideTheTuner)
{
    const auto& layout = FaceLayout::product();
    const auto dial = tunerDial (layout);
    const auto tuner = layout.rectAt (faceplace::tuner);

    EXPECT_EQ (dial.centre, tuner.getCentre());
    EXPECT_GT (dial.radius, 0.0f);
    EXPECT_TRUE (tuner.contains (juce::Rectangle<float> (2.0f * dial.radius, 2.0f * dial.radius).withCentre (dial.centre)));
    EXPECT_TRUE (tuner.contains (dial.textBox));
}
