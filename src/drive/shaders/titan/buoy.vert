// The buoys: eighteen vertices each, three quads standing on the water
// (the float, the cage and the lamp's glow), built in camera space from the
// buoy's position and projected to the screen.
#include <world>

uniform float uHR;         // the boat's roll, radians
uniform vec2 uTan, uRes;
uniform float uShear, uCamY;
uniform vec4 uBuoy[8];      // camera-space x, y, z of the waterline; kind + bob phase / 8
uniform int uBuoyN;
uniform float uPlay;        // seconds

#include "titan/topx.glsl"

in float aZero;
out vec2 vLocal;
flat out int vPart;
flat out int vKind;
out float vDist;
out float vBlink;

void main()
{
    int buoy = gl_VertexID / 18;
    int v = gl_VertexID % 18;
    int part = v / 6;
    const int quad[6] = int[6] (0, 1, 2, 2, 1, 3);
    int k = quad[v % 6];
    vec2 corner = vec2 ((k & 1) == 0 ? -1.0 : 1.0, (k & 2) == 0 ? 0.0 : 1.0);

    vPart = part;
    vLocal = corner;
    vKind = 0;
    vDist = 0.0;
    vBlink = 0.0;

    if (buoy >= uBuoyN)
    {
        gl_Position = vec4 (2.0, 2.0, 0.0, 1.0);
        return;
    }

    vec4 b = uBuoy[buoy];
    int kind = int (floor (b.w));
    float phase = fract (b.w) * 8.0 * 6.2831853;
    vKind = kind;
    vDist = length (b.xz);

    float bob = 0.22 * sin (uPlay * 1.3 + phase) + 0.1 * sin (uPlay * 2.1 + phase * 1.7);
    float lean = 0.08 * sin (uPlay * 0.9 + phase * 0.5);
    vec3 base = b.xyz + vec3 (0.0, bob - 0.35, 0.0);

    // Float, cage and glow: half width and height, and where each starts.
    vec3 size = part == 0 ? vec3 (0.75, 1.5, 0.0) : (part == 1 ? vec3 (0.32, 1.5, 1.45) : vec3 (0.9, 1.8, 2.55));
    vec2 local = vec2 (corner.x * size.x, size.z + corner.y * size.y);
    if (part == 2) local.y = size.z + (corner.y - 0.5) * size.y;
    vec3 p = base + vec3 (local.x + local.y * lean, local.y, 0.0);

    float blinkPeriod = kind == 0 ? 4.0 : (kind == 1 ? 3.0 : 5.0);
    float t = mod (uPlay + phase, blinkPeriod);
    vBlink = kind == 3 ? 0.0 : smoothstep (0.0, 0.08, t) * smoothstep (0.9, 0.5, t);

    if (b.z < 2.0)
    {
        gl_Position = vec4 (2.0, 2.0, 0.0, 1.0);
        return;
    }

    vec2 px = toPixels (p);
    gl_Position = vec4 (px / uRes * 2.0 - 1.0 + vec2 (aZero), 0.0, 1.0);
}
