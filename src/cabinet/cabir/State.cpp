/*
 * Sets the two default microphone takes and compares states field by field with exact double
 * equality, so a NaN in a number makes a state unequal even to itself.
 */
#include "cabinet/cabir/State.h"

namespace cabir
{

State::State()
{
    mic_a = { true, {}, -0.3, 0.0, 0.05, 0.0 };
    mic_b = { false, "u87", 0.4, 0.0, 0.25, 0.0 };
}

bool State::Mic::operator== (const Mic& o) const
{
    return on == o.on && model == o.model && x == o.x && y == o.y && distance == o.distance && angle == o.angle;
}

bool State::Bell::operator== (const Bell& o) const
{
    return hz == o.hz && db == o.db && q == o.q;
}

// CabDescription::write() compares with a default Eq through this, so a field missing here could
// be lost from the text.
bool State::Eq::operator== (const Eq& o) const
{
    return on == o.on && high_pass == o.high_pass && low_pass == o.low_pass && high_pass_slope == o.high_pass_slope
           && low_pass_slope == o.low_pass_slope && bells == o.bells;
}

bool State::operator== (const State& o) const
{
    return box == o.box && back == o.back && speaker == o.speaker && wall == o.wall && cone == o.cone && room == o.room
           && horn == o.horn && horn_db == o.horn_db && mic_a == o.mic_a && mic_b == o.mic_b && blend == o.blend
           && align == o.align && invert == o.invert && shift == o.shift && eq == o.eq;
}

} // namespace cabir
