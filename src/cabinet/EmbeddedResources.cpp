/*
 * Finds embedded byte blocks by resource name or by file name in two fixed sets, one for bass and
 * one for guitar. Each set is built on first use as a view over the constant arrays plus one hash
 * per name, and is only read afterwards. Both routes end in ResourceSet::find, which compares
 * hashes first and strings second.
 */
#include "cabinet/EmbeddedResources.h"

#include <array>
#include <cstring>

namespace tamsvik
{

namespace
{
    // Taking references to arrays of length count makes the compiler reject lists of unequal
    // length, so one index is valid in all of them. Only the hashes are stored here; the rest
    // stays in the embedded arrays.
    template <size_t count>
    struct ResourceSet
    {
        const char* const (&names)[count];
        const char* const (&files)[count];
        const unsigned char* const (&data)[count];
        const int (&sizes)[count];
        std::array<uint32_t, count> hashes;

        ResourceSet (const char* const (&n)[count], const char* const (&f)[count],
                     const unsigned char* const (&d)[count], const int (&s)[count])
            : names (n), files (f), data (d), sizes (s)
        {
            for (size_t i = 0; i < count; ++i)
                hashes[i] = EmbeddedResources::hashOf (names[i]);
        }

        const char* find (const char* name, int& size) const noexcept
        {
            size = 0;
            if (name == nullptr || *name == '\0')
                return nullptr;

            const auto h = EmbeddedResources::hashOf (name);
            for (size_t i = 0; i < count; ++i)
            {
                // The name is compared too, so a foreign name that shares a hash finds nothing.
                if (hashes[i] == h && std::strcmp (names[i], name) == 0)
                {
                    size = sizes[i];
                    return reinterpret_cast<const char*> (data[i]);
                }
            }
            return nullptr;
        }

        std::string fileText (std::string_view fileName) const
        {
            for (size_t i = 0; i < count; ++i)
            {
                if (fileName != files[i])
                    continue;
                // Goes back through the resource name, so the bytes come from the first entry with
                // that name; names have to be unique within a set.
                int size = 0;
                const auto* bytes = find (names[i], size);
                return bytes == nullptr ? std::string() : std::string (bytes, (size_t) size);
            }
            return {};
        }
    };

    const auto& bassSet()
    {
        static const ResourceSet<embedded::bassCount> set (embedded::bassNames, embedded::bassFiles,
                                                           embedded::bassData, embedded::bassSizes);
        return set;
    }

    const auto& guitarSet()
    {
        static const ResourceSet<embedded::guitarCount> set (embedded::guitarNames, embedded::guitarFiles,
                                                             embedded::guitarData, embedded::guitarSizes);
        return set;
    }
}

uint32_t EmbeddedResources::hashOf (const char* name) noexcept
{
    uint32_t h = 0;
    // Each byte is sign-extended before it is added, so 0xC2 adds -62 modulo 2^32. "ab" gives 31 *
    // 97 + 98 = 3105. The name must not be null; find checks that before calling.
    for (auto* p = name; *p != '\0'; ++p)
        h = 31u * h + (uint32_t) (int32_t) (signed char) *p;
    return h;
}

const char* EmbeddedResources::findBass (const char* name, int& size) noexcept
{
    return bassSet().find (name, size);
}

const char* EmbeddedResources::findGuitar (const char* name, int& size) noexcept
{
    return guitarSet().find (name, size);
}

std::string EmbeddedResources::fileText (int kind, std::string_view fileName)
{
    return kind == 2 ? guitarSet().fileText (fileName) : bassSet().fileText (fileName);
}

} // namespace tamsvik
