// A capsule's coverage: crisp for drops, soft for mist, a brighter core;
// premultiplied.
#include <world>
#include "titan/util.glsl"

in vec2 vLocal;
in float vLen;
in float vRad;
in float vSoft;
in vec4 vColour;
out vec4 fragColor;

void main()
{
    float d = length (vLocal - vec2 (clamp (vLocal.x, 0.0, vLen), 0.0));
    float crisp = clamp (vRad + 0.5 - d, 0.0, 1.0);
    float e = d / vRad;
    float soft = exp (-3.0 * e * e);
    float cover = mix (crisp, soft, vSoft);
    float core = 1.0 + 0.6 * exp (-6.0 * e * e);
    // A long streak spreads the same drop over more pixels.
    float spread = (2.0 * vRad) / (2.0 * vRad + vLen);
    fragColor = vColour * cover * mix (1.0, spread, 0.7) * vec4 (vec3 (core), 1.0);
}
