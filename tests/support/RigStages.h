#pragma once

#include "capture/rig/RigPackage.h"

#include <string>
#include <utility>
#include <vector>

namespace tamsvik::test
{
/** A model file of a rig, with the control settings it was captured at. */
inline quorvane::rigplayer::ModelFile modelFileOf (const std::string& key, quorvane::rigplayer::TextMap settings = {})
{
    quorvane::rigplayer::ModelFile file;
    file.file = key;
    file.settings = std::move (settings);
    return file;
}

/** A control of a rig's model set. */
inline quorvane::rigplayer::RigControl rigControlOf (const std::string& name, quorvane::rigplayer::ControlRole role,
                                                     int sweep, std::vector<std::string> values)
{
    quorvane::rigplayer::RigControl control;
    control.name = name;
    control.role = role;
    control.sweep = sweep;
    control.values = std::move (values);
    return control;
}
} // namespace tamsvik::test
