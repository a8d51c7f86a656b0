#pragma once

#include "cabinet/EmbeddedSizes.h"

#include <string>
#include <string_view>

namespace tamsvik
{

namespace embedded
{
    // The two resource sets, three parallel lists each, in set order. Every
    // entry's bytes are followed by one zero byte that its size leaves out.
    extern const char* const bassNames[bassCount];
    extern const char* const bassFiles[bassCount];
    extern const unsigned char* const bassData[bassCount];
    extern const int bassSizes[bassCount];

    extern const char* const guitarNames[guitarCount];
    extern const char* const guitarFiles[guitarCount];
    extern const unsigned char* const guitarData[guitarCount];
    extern const int guitarSizes[guitarCount];

    // Texts read directly; their sizes are the generated constants beside them.
    extern const unsigned char* const cabinetsTxtData;
    extern const unsigned char* const guitarCabinetsTxtData;
    extern const unsigned char* const noticeTxtData;
    extern const unsigned char* const disclaimerTxtData;
    extern const unsigned char* const bassHelpTxtData;
    extern const unsigned char* const guitarHelpTxtData;

    inline std::string_view textOf (const unsigned char* data, int size) noexcept
    {
        return { reinterpret_cast<const char*> (data), (size_t) size };
    }
}

/** Lookups by resource name in the embedded sets. Constant data and pure
    functions: any thread, any time. */
struct EmbeddedResources
{
    /** The bytes of the bass-set entry named name, with size set; null and
        size 0 for a null, empty or unknown name. */
    static const char* findBass (const char* name, int& size) noexcept;
    static const char* findGuitar (const char* name, int& size) noexcept;

    /** The lookup's hash: h = 31 h + c over the name's bytes, modulo 2^32. */
    static uint32_t hashOf (const char* name) noexcept;

    /** The text of the file of that name in the guitar set (kind 2) or the bass
        set (any other kind); empty when the set has no such file. */
    static std::string fileText (int kind, std::string_view fileName);
};

} // namespace tamsvik
