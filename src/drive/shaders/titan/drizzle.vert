// Drizzle: drops in a box that travels with the camera, each drawn as a
// streak from where it is now to where the previous frame's camera saw it
// a shutter time earlier. Six vertices a drop.
#include <drizzle>
#include "titan/hash.glsl"

uniform vec3 uCamR, uCamU, uCamF;
uniform vec3 uCamRp, uCamUp, uCamFp;
uniform vec2 uTan, uRes;
uniform float uShear, uCamY;
uniform float uExpo;        // shutter time, seconds
uniform float uExposure;
uniform vec3 uBoxBase;      // the box's origin: the camera's position, with the fall, modulo B
uniform vec3 uBoxCen;       // the box's centre from the camera
uniform vec2 uWind;         // slant of the fall per unit of drop
uniform vec3 uVel;          // camera velocity minus drop velocity
uniform vec4 uAmb;          // light on the drops; how much rain falls (0..1)
uniform float uDown;

#include "titan/topx.glsl"
#include "titan/capsule.glsl"
#include "titan/util.glsl"

in float aZero;
out vec2 vLocal;
out float vLen;
out float vRad;
out float vSoft;
out vec4 vColour;

void main()
{
    int drop = gl_VertexID / 6;
    int corner = gl_VertexID % 6;
    uint id = uint (drop);

    vLocal = vec2 (0.0);
    vLen = 0.0;
    vRad = 1.0;
    vSoft = 0.0;
    vColour = vec4 (0.0);

    if (hash01 (id, 41u) >= uAmb.w)
    {
        gl_Position = vec4 (2.0, 2.0, 0.0, 1.0);
        return;
    }

    vec3 home = vec3 (hash01 (id, 1u), hash01 (id, 2u), hash01 (id, 3u)) * B;
    vec3 q = mod (home - uBoxBase - uBoxCen + HB, B) - HB + uBoxCen;   // from the camera
    vec3 qp = q + uVel * uExpo;

    vec3 c = vec3 (dot (q, uCamR), dot (q, uCamU), dot (q, uCamF));
    vec3 cp = vec3 (dot (qp, uCamRp), dot (qp, uCamUp), dot (qp, uCamFp));

    if (c.z < 0.6 || cp.z < 0.3 || q.y < -uCamY)
    {
        gl_Position = vec4 (2.0, 2.0, 0.0, 1.0);
        return;
    }

    vec2 a = toPixels (c);
    vec2 b = toPixels (cp);
    float pxPerUnit = uRes.y / (2.0 * uTan.y * c.z);
    float rad = clamp (0.012 * pxPerUnit, 0.55, 3.5);

    vec2 pixel, local;
    float len = capsuleCorner (a, b, rad, corner, pixel, local);
    vLocal = local;
    vLen = len;
    vRad = rad;

    float far = smoothstep (HB, HB * 0.55, length (q));
    float alpha = 0.35 * far * (0.6 + 0.4 * hash01 (id, 7u));
    vec3 col = uAmb.rgb * (1.0 - 0.4 * uDown) * uExposure;
    vColour = vec4 (toDisplay (col) * alpha, alpha);
    gl_Position = vec4 (pixel / uRes * 2.0 - 1.0 + vec2 (aZero), 0.0, 1.0);
}
