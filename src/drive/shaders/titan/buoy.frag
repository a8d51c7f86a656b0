// A buoy's shading: a lit cylinder of the kind's colour with a white band,
// the cage darker, the lamp a soft glow when it blinks; all fading into the
// haze with distance. Premultiplied.
#include <world>
#include "titan/util.glsl"

uniform float uExposure;
uniform vec3 uAmb;          // light of the sky on the buoys
uniform vec4 uHaze;         // haze colour, haze length

in vec2 vLocal;
flat in int vPart;
flat in int vKind;
in float vDist;
in float vBlink;
out vec4 fragColor;

vec3 kindColour (int kind)
{
    if (kind == 0) return vec3 (0.62, 0.045, 0.03);
    if (kind == 1) return vec3 (0.03, 0.3, 0.08);
    if (kind == 2) return vec3 (0.85, 0.42, 0.03);
    return vec3 (0.08, 0.08, 0.09);
}

void main()
{
    float haze = clamp (1.0 - exp (-vDist / uHaze.w), 0.0, 1.0);
    vec3 colour;
    float alpha = 1.0;

    if (vPart == 2)
    {
        float r = length (vLocal * vec2 (1.0, 2.0) - vec2 (0.0, 1.0));
        float glow = exp (-r * r * 9.0) * vBlink;
        vec3 lamp = vKind == 0 ? vec3 (1.0, 0.25, 0.15) : (vKind == 1 ? vec3 (0.3, 1.0, 0.45) : vec3 (1.0, 0.75, 0.3));
        vec3 c = lamp * glow * 2.2 * (1.0 - haze * 0.6) * uExposure;
        fragColor = vec4 (toDisplay (c) * min (glow * 1.5, 1.0), 0.0);
        return;
    }

    float x = vLocal.x;
    float round = sqrt (max (1.0 - x * x, 0.0));
    float sun = clamp (0.35 + 0.65 * (round * 0.6 + x * 0.55), 0.0, 1.0);
    colour = kindColour (vKind);

    if (vPart == 0)
    {
        // The float tapers into the water; a white band near its top.
        float y = vLocal.y;
        if (abs (x) > 1.0 - 0.25 * y) discard;
        if (y > 0.62 && y < 0.72 && vKind != 3) colour = vec3 (0.75);
        alpha = smoothstep (0.0, 0.12, y);      // its foot sinks into the sea
    }
    else
    {
        // The cage: two posts and a top mark.
        float y = vLocal.y;
        bool post = abs (abs (x) - 0.8) < 0.2 || y > 0.82 || (y > 0.38 && y < 0.46);
        if (! post) discard;
        colour *= 0.8;
    }

    vec3 lit = colour * (uAmb * 0.7 + vec3 (1.0, 0.85, 0.62) * sun * 0.9);
    lit = mix (lit, uHaze.rgb, haze);
    fragColor = vec4 (toDisplay (lit * uExposure) * alpha, alpha);
}
