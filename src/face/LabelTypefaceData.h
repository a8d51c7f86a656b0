#pragma once

namespace tamsvik::face
{
/** The label typeface (Michroma regular) as base64 text in chunks of at most
    4,000 characters; the table ends with a null pointer. */
extern const char* const labelTypefaceChunks[];
} // namespace tamsvik::face
