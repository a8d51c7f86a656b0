#pragma once

#include "plugin/clap/ClapAbi.h"

namespace tamsvik::clap
{
/** While the CLAP factory builds a processor: the CLAP version and the host
    that asked, for code that wants to know it runs in a CLAP build. */
struct Creation
{
    bool creating = false;
    clap_version_t version { 0, 0, 0 };
    const clap_host_t* host = nullptr;
};

/** The current creation, or one with `creating` false. Main thread only. */
const Creation& currentCreation() noexcept;

/** Marks a creation for its own lifetime. */
class CreationMark
{
public:
    explicit CreationMark (const clap_host_t* host) noexcept;
    ~CreationMark();

    CreationMark (const CreationMark&) = delete;
    CreationMark& operator= (const CreationMark&) = delete;
};
} // namespace tamsvik::clap
