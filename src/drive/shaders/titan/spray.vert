// Spray thrown up at speed, as screen-space capsules: six vertices a drop.
// Drops 0..699 are the bow's sheets on both sides, 700..1049 the fine mist
// the wind carries back, 1050..1399 the burst when the amp hits hard.
#include <world>
#include "titan/hash.glsl"

uniform float uHR;          // the boat's roll, radians
uniform float uHF;          // seconds
uniform vec2 uTan, uRes;
uniform float uShear, uCamY;
uniform float uSpeed;
uniform float uDown;
uniform vec3 uFoam;         // bow, mist and burst amounts, 0..1
uniform float uExposure;
uniform float uBoost;       // 1 with the turbo on
uniform vec3 uAmb;
uniform vec3 uFoamC;

#include "titan/topx.glsl"
#include "titan/capsule.glsl"
#include "titan/util.glsl"

in float aZero;
out vec2 vLocal;
out float vLen;
out float vRad;
out float vSoft;
out vec4 vColour;

vec3 dropAt (vec3 p0, vec3 v, float t)
{
    // Air drag pulls the drop back towards the boat's wind; gravity pulls it down.
    vec3 p = p0 + v * t + vec3 (0.0, -4.9, 0.0) * t * t;
    p.z -= 0.5 * uSpeed * 0.35 * t * t;
    return p;
}

void main()
{
    int drop = gl_VertexID / 6;
    int corner = gl_VertexID % 6;
    uint id = uint (drop);
    int group = drop < 700 ? 0 : (drop < 1050 ? 1 : 2);
    float amount = group == 0 ? uFoam.x : (group == 1 ? uFoam.y : uFoam.z);

    vLocal = vec2 (0.0);
    vLen = 0.0;
    vRad = 1.0;
    vSoft = 0.0;
    vColour = vec4 (0.0);

    float life = group == 2 ? 1.1 + 0.5 * hash01 (id, 3u) : 0.7 + 0.6 * hash01 (id, 3u);
    float cycle = (uHF + hash01 (id, 5u) * 17.0) / life;
    float age = fract (cycle) * life;
    uint gen = uint (floor (cycle));
    float pick = hash01 (id * 131u + gen, 9u);

    if (pick >= amount || age < 0.02)
    {
        gl_Position = vec4 (2.0, 2.0, 0.0, 1.0);
        return;
    }

    float side = hash01 (id + gen * 7u, 11u) < 0.5 ? -1.0 : 1.0;
    float r1 = hash01 (id + gen * 13u, 17u), r2 = hash01 (id + gen * 19u, 23u), r3 = hash01 (id + gen * 29u, 31u);
    float fast = clamp (uSpeed / 13.5, 0.15, 2.0);
    vec3 p0, v;

    if (group == 0)
    {
        p0 = vec3 (side * (1.6 + 1.2 * r1), -uCamY + 0.2, 5.0 + 5.0 * r2);
        v = vec3 (side * (1.5 + 3.5 * r3) * fast, (2.5 + 4.5 * r1) * sqrt (fast), -0.6 * uSpeed * r2);
    }
    else if (group == 1)
    {
        p0 = vec3 (side * (2.0 + 4.0 * r1), -uCamY + 1.0 + r3, 3.0 + 14.0 * r2);
        v = vec3 (side * 1.2 * r3, 1.5 + 2.0 * r1, -0.4 * uSpeed);
    }
    else
    {
        // The burst sheets up over the bow and falls across the glass.
        p0 = vec3 ((r1 - 0.5) * 5.0, -uCamY + 0.5, 6.0 + 3.0 * r2);
        v = vec3 ((r1 - 0.5) * 4.0, 5.5 + 4.0 * r3 * (1.0 + uBoost * 0.4), -1.5 - 0.5 * uSpeed * r2);
    }

    vec3 p = dropAt (p0, v, age);
    vec3 q = dropAt (p0, v, max (age - 0.012, 0.0));
    if (p.y < -uCamY || p.z < 2.5)
    {
        gl_Position = vec4 (2.0, 2.0, 0.0, 1.0);
        return;
    }

    vec2 a = toPixels (p);
    vec2 b = toPixels (q);
    float pxPerUnit = uRes.y / (2.0 * uTan.y * p.z);
    bool mist = group == 1 || r3 > 0.85;
    float rad = clamp ((mist ? 0.22 : 0.012 + 0.02 * r1) * pxPerUnit, 0.7, mist ? 26.0 : 3.5);

    vec2 pixel, local;
    float len = capsuleCorner (a, b, rad, corner, pixel, local);
    vLocal = local;
    vLen = len;
    vRad = rad;
    vSoft = mist ? 1.0 : 0.0;

    float fade = smoothstep (life, life * 0.6, age) * smoothstep (0.02, 0.08, age);
    float alpha = (mist ? 0.06 : 0.2 + 0.3 * r2) * fade;
    vec3 c = uFoamC * (uAmb + vec3 (0.55, 0.5, 0.42) * (1.0 - uDown)) * uExposure;
    vColour = vec4 (toDisplay (c) * alpha, alpha);
    gl_Position = vec4 (pixel / uRes * 2.0 - 1.0 + vec2 (aZero), 0.0, 1.0);
}
