#pragma once

#include <array>
#include <string>

namespace cabir
{

/** One cabinet choice of the physical cabinet model: box, back, speaker, cone,
    room, two microphone takes with their mix, and an output filter section.
    A plain value; it holds any number, the description reader enforces the ranges. */
struct State
{
    struct Mic
    {
        bool on = true;
        std::string model;
        double x = 0.0, y = 0.0;   // offsets from the first driver's centre, in cone radii
        double distance = 0.05;    // metres
        double angle = 0.0;        // degrees

        bool operator== (const Mic& other) const;
        bool operator!= (const Mic& other) const { return ! (*this == other); }
    };

    struct Bell
    {
        double hz = 1000.0, db = 0.0, q = 1.0;

        bool operator== (const Bell& other) const;
        bool operator!= (const Bell& other) const { return ! (*this == other); }
    };

    struct Eq
    {
        bool on = false;
        double high_pass = 0.0, low_pass = 0.0;   // Hz; 0 = off
        int high_pass_slope = 12, low_pass_slope = 12;
        std::array<Bell, 3> bells { { { 250.0, 0.0, 1.0 }, { 800.0, 0.0, 1.0 }, { 3500.0, 0.0, 1.0 } } };

        bool operator== (const Eq& other) const;
        bool operator!= (const Eq& other) const { return ! (*this == other); }
    };

    enum Back : int { own = -1, closed = 0, ported = 1, open = 2, half = 3 };

    State();

    std::string box;
    int back = own;
    std::string speaker;
    bool wall = false;
    std::string cone;
    std::string room;
    bool horn = true;
    double horn_db = 0.0;
    Mic mic_a;
    Mic mic_b;
    double blend = 0.5;
    bool align = true;
    bool invert = false;
    double shift = 0.0;   // milliseconds; positive delays take b
    Eq eq;

    bool operator== (const State& other) const;
    bool operator!= (const State& other) const { return ! (*this == other); }
};

} // namespace cabir
