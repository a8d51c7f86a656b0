#pragma once

namespace tamsvik
{
/** Tells a plug-in wrapper where a parameter change comes from: a value the
    processor derives from the state it holds (a device found by its saved key,
    a position by its label) is no edit of the user's, and a host hears of it as
    a change of values, not as an edit to record. Message thread only. */
class ValueOrigin
{
public:
    virtual ~ValueOrigin() = default;
    virtual bool derivesValues() const = 0;
};
} // namespace tamsvik
