/*
 * Keeps one record for the whole program, which a CreationMark fills when built and empties when
 * destroyed.
 */
#include "plugin/clap/ClapCreation.h"

namespace tamsvik::clap
{
namespace
{
Creation creation;
} // namespace

const Creation& currentCreation() noexcept { return creation; }

CreationMark::CreationMark (const clap_host_t* host) noexcept
{
    creation = { true, SORRELWICK_CLAP_VERSION, host };
}

CreationMark::~CreationMark()
{
    creation = {};
}
} // namespace tamsvik::clap
