#pragma once

#include "face/ArtKnob.h"
#include "face/PushButton.h"
#include "panel/dashboard/WindscreenSection.h"

namespace tamsvik::lanternfell
{
class Dashboard;

/** The dashboard picture and the face's own keys in its art: the recall keys
    as toggle switches, the switch row's keys with their signs. It tells the
    picture each new layout, and describes the dashboard for the web export:
    its sprites, "zurer.json" and the key rows. */
class DashboardSection final : public ProductSection
{
public:
    DashboardSection (const face::SectionContext& context, ProductParts parts, Dashboard& picture);

    void layoutChanged (const face::ChannelLayout&) override;
    void describe (face::WebDescription&) override;

private:
    void writeSprites (face::WebDescription&) const;
    void describeKeyRows (face::WebDescription&) const;
    void describeKeyNames (face::WebDescription&) const;

    Dashboard& picture;
};

/** The two searchlight keys, in the key row's slots the skin gives them;
    they latch, kept in the settings, and light the windscreen's lamps. */
class SearchlightSection final : public ProductSection
{
public:
    SearchlightSection (const face::SectionContext& context, ProductParts parts, WindscreenSection& windscreen);

    int keyCount() const noexcept { return (int) keys.size(); }
    face::PushButton& getKey (int i) noexcept { return *keys[(size_t) i]; }

private:
    void storeLights();

    WindscreenSection& windscreen;
    std::vector<std::unique_ptr<face::PushButton>> keys;
};

/** The wiper keys OFF, INT, LO and HI: the chosen one stays lit, kept in the settings. */
class WiperSection final : public ProductSection
{
public:
    WiperSection (const face::SectionContext& context, ProductParts parts, WindscreenSection& windscreen);

    int keyCount() const noexcept { return (int) keys.size(); }
    face::PushButton& getKey (int i) noexcept { return *keys[(size_t) i]; }
    int getWipers() const noexcept { return wipers; }
    void chooseWipers (int mode);

    void describe (face::WebDescription&) override;

private:
    WindscreenSection& windscreen;
    int wipers = 1;
    std::vector<std::unique_ptr<face::PushButton>> keys;
};

/** The lit rings around the drive knob and the tone knobs, following the channel's layout. */
class KnobRingSection final : public ProductSection
{
public:
    KnobRingSection (const face::SectionContext& context, ProductParts parts);

    const std::vector<std::unique_ptr<face::KnobRing>>& getRings() const noexcept { return rings; }
    void layoutChanged (const face::ChannelLayout&) override;

private:
    std::vector<std::unique_ptr<face::KnobRing>> rings;
};
} // namespace tamsvik::lanternfell
