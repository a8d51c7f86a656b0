// The world behind the glass, per pixel: sky, sun, clouds and the storm bank,
// the coast's rings of land, the sea with its ripples, foam and glitter,
// haze and sea mist, and the searchlights.
#include <world>
#include <scene>
#include <ripples>
#include "titan/hash.glsl"
#include "titan/util.glsl"

uniform sampler2D uNoise, uRipple, uProfile;
uniform vec2 uRes;
uniform vec3 uCamR, uCamU, uCamF;
uniform float uHR, uHF;
uniform vec2 uTan;
uniform float uShear, uCamY, uExposure;
uniform vec2 uRip0, uRip1, uRip2;
uniform vec4 uMotion;           // speed, time, swell height, spray veil
uniform float uFog;
uniform vec4 uCloud;            // drift x, z; cover; darkness
uniform vec4 uOil[4];           // calm slicks: x, z relative to the camera, radius, strength
uniform int uOilN;
uniform vec3 uSun, uSunR, uSunU;
uniform vec3 uHorizon, uZenith, uGlow;
uniform float uMist;
uniform vec3 uLand, uBody;
uniform vec2 uMagicBase, uMagicFrac;
uniform vec3 uSat, uSatR, uSatU, uSatL;
uniform float uSatVis;
uniform vec3 uVolcF;
uniform float uVolcR, uVolcTop, uErupt;
uniform vec3 uStormF;
uniform float uStormR, uFlash;
uniform vec3 uFlashP;
uniform vec3 uField;            // x, z relative to the camera, radius
uniform float uFieldSeed;
uniform vec3 uWhite;
uniform float uDown;            // how much of the sunlight the weather takes away
uniform vec3 uDash;
uniform int uFlags;             // bit 0 left searchlight, bit 1 right
uniform vec4 uLamp;             // searchlight colour and strength

in vec2 vUv;
out vec4 fragColor;

// Wrapped here, with the unwrapped footprint for the filtering: some GLs
// sample very slowly at coordinates in the hundreds.
vec4 tiled (sampler2D s, vec2 q) { return textureGrad (s, fract (q), dFdx (q), dFdy (q)); }

float cloudDensity (vec2 p)
{
    return tiled (uNoise, p).g * 0.6 + tiled (uNoise, p * 2.3 + 0.3).r * 0.4;
}

float stormMask (vec3 dir)
{
    vec2 h = normalize (dir.xz + vec2 (1e-5));
    return smoothstep (cos (uStormR), 1.0, dot (h, normalize (uStormF.xz)));
}

vec3 skyColour (vec3 dir, bool withSun, out float cloudCover)
{
    float e = max (dir.y, 0.0);
    vec3 sky = mix (uHorizon, uZenith, pow (e, 0.42));
    float storm = stormMask (dir);
    sky = mix (sky, STORM_D * 1.4, storm * 0.55 * smoothstep (0.0, 0.25, e + 0.05));

    float cosA = dot (dir, uSun);
    float glow = 0.6 * pow (max (cosA, 0.0), 12.0) + 0.12 * pow (max (cosA, 0.0), 2.0);
    sky += uGlow * glow * (1.0 - 0.6 * uDown);
    sky += uGlow * CORE_AMP * exp (-(1.0 - cosA) / CORE_W2) * (1.0 - 0.5 * uDown);

    // The pale ringed moon low over the sea.
    float sx = dot (dir, uSatR), sy = dot (dir, uSatU), sz = dot (dir, uSat);
    if (sz > 0.0 && uSatVis > 0.0)
    {
        vec2 q = vec2 (sx, sy) / sz;
        float r = length (q);
        float disc = smoothstep (SAT_RAD, SAT_RAD * 0.96, r);
        float lit = 0.35 + 0.65 * clamp (dot (normalize (vec3 (q / SAT_RAD, sqrt (max (1.0 - dot (q, q) / (SAT_RAD * SAT_RAD), 0.0)))), uSatL), 0.0, 1.0);
        vec2 ring = vec2 (q.x * SAT_TC + q.y * SAT_TS, (q.y * SAT_TC - q.x * SAT_TS) / RING_OPEN);
        float rr = length (ring) / SAT_RAD;
        float band = smoothstep (1.35, 1.45, rr) * smoothstep (2.15, 1.95, rr) * (0.7 + 0.3 * sin (rr * 40.0));
        bool front = ring.y < 0.0 || r > SAT_RAD;
        vec3 moon = vec3 (0.92, 0.88, 0.82) * lit;
        sky = mix (sky, sky * 0.6 + moon * 0.55, disc * uSatVis);
        sky += vec3 (0.9, 0.85, 0.75) * band * (front ? 0.22 : 0.0) * uSatVis;
    }

    // Sun disc, softened by the haze.
    if (withSun)
        sky += uGlow * 18.0 * smoothstep (0.99995, 0.999985, cosA) * (1.0 - 0.8 * uDown);

    // The cloud deck.
    cloudCover = 0.0;
    if (dir.y > 0.002)
    {
        float t = (CLOUD_H - uCamY) / dir.y;
        vec2 p = (dir.xz * t) / CLOUD_L + uCloud.xy;
        float cover = mix (uCloud.z, 0.95, storm);
        float d = cloudDensity (p);
        float c = smoothstep (1.0 - cover, 1.0 - cover + 0.28, d);
        float fade = exp (-t / (CLOUD_L * CLOUD_AMP));
        c *= 1.0 - exp (-dir.y * 60.0);
        float shade = cloudDensity (p + uSun.xz * 0.02);
        float lit = clamp (0.55 + (d - shade) * 2.5, 0.0, 1.0);
        vec3 cloudCol = mix (VAP_SH, VAP_LIT, lit) * (1.0 - 0.45 * uCloud.w);
        cloudCol += uGlow * pow (max (cosA, 0.0), 10.0) * 0.9 * (1.0 - c * 0.5);
        cloudCol = mix (cloudCol, STORM_D, storm * 0.85);
        // Lightning inside the bank.
        float fa = max (dot (dir, normalize (uFlashP)), 0.0);
        cloudCol += FLASH * uFlash * pow (fa, 60.0) * (0.4 + d);
        cloudCover = c * mix (fade, 1.0, storm * 0.7);
        sky = mix (sky, cloudCol, cloudCover);
    }

    // Rain curtains below the storm bank.
    float curtain = storm * smoothstep (0.12, 0.0, e) * (0.55 + 0.45 * texture (uNoise, vec2 (atan (dir.x, dir.z) * 3.0, 0.5)).r);
    sky = mix (sky, STORM_D * 1.7, curtain * 0.6);
    sky += FLASH * uFlash * storm * 0.08;
    return sky;
}

// Rays up to the haze line fade into the horizon colour.
vec3 hazeColour (vec3 dir)
{
    float cosA = dot (dir, uSun);
    return mix (uHorizon, STORM_D * 1.6, stormMask (dir) * 0.5) + uGlow * (0.45 * pow (max (cosA, 0.0), 5.0)) * (1.0 - 0.6 * uDown);
}

// The coast's rings, as far as the profile pass puts them.
const float RING_DIST[6] = float[6] (46000.0, 21000.0, 9000.0, 3800.0, 2200.0, 1950.0);

vec4 rippleLayer (vec2 p, float len, float angle, float weight, vec2 offset, float dist, inout vec2 slope)
{
    vec4 t = tiled (uRipple, rot (angle) * p / len + offset);
    slope += (t.rg * 2.0 - 1.0) * weight * mix (1.0, 0.55, clamp (dist / (len * 40.0), 0.0, 1.0));
    return t;
}

vec3 seaSlope (vec2 p, float dist)
{
    vec2 s = vec2 (0.0);
    rippleLayer (p, RIP_L0, RIP_S0, RIP_W0, uRip0, dist, s);
    float crest = rippleLayer (p, RIP_L1, RIP_S1, RIP_W1, uRip1, dist, s).b;
    rippleLayer (p, RIP_L2, RIP_S2, RIP_W2, uRip2, dist, s);
    // The swell.
    float ph = uMotion.y;
    s += uMotion.z * vec2 (cos (p.x * 0.045 + p.y * 0.02 + ph * 0.9), 0.6 * cos (p.y * 0.06 - ph * 1.1));
    for (int i = 0; i < 4; ++i)
    {
        if (i >= uOilN) break;
        float d = length (p - uOil[i].xy) / uOil[i].z;
        s *= 1.0 - uOil[i].w * smoothstep (1.0, 0.6, d);
    }
    return vec3 (s, crest);
}

void main()
{
    vec2 ndc = vUv * 2.0 - 1.0;
    vec3 dir = normalize (uCamF + uCamR * ndc.x * uTan.x + uCamU * (ndc.y * uTan.y + uShear));
    float cover;
    vec3 col;
    float horiz = length (dir.xz);
    float tanE = dir.y / max (horiz, 1e-4);

    // Which ring of land, if any, stands in front of the sea or sky.
    float rel = atan (dot (dir.xz, vec2 (cos (uHR), -sin (uHR))), dot (dir.xz, vec2 (sin (uHR), cos (uHR))));
    float u = (tan (clamp (rel, -1.5, 1.5)) - PROF_X0) / (PROF_X1 - PROF_X0);
    float seaDist = dir.y < 0.0 ? uCamY / -dir.y * horiz : 1e9;
    int landRing = -1;
    vec4 landTexel = vec4 (0.0);
    if (u > 0.0 && u < 1.0)
    {
        for (int ring = 5; ring >= 0; --ring)
        {
            vec4 t = texture (uProfile, vec2 (u, (float (ring) + 0.5) / 6.0));
            float ridge = mix (TAN_MIN, TAN_MAX, t.r);
            if (t.a > 0.5 && tanE < ridge && seaDist > RING_DIST[ring])
            {
                landRing = ring;
                landTexel = vec4 (ridge - tanE, t.g, t.b, RING_DIST[ring]);   // depth below the ridge, facing, rock, distance
                break;
            }
        }
    }

    if (landRing >= 0)
    {
        float L = landTexel.a;
        float below = landTexel.r / max (0.02, (uCamY + BMAX[min (landRing, 4)]) / L);
        vec3 green = uLand * (0.45 + 0.9 * landTexel.g);
        vec3 rock = mix (vec3 (0.16, 0.14, 0.13), vec3 (0.52, 0.5, 0.5), landTexel.g);
        vec3 land = mix (green, rock, landTexel.b);
        if (landRing == 5) land = mix (vec3 (0.46, 0.38, 0.26), vec3 (0.7, 0.6, 0.42), landTexel.g);
        land *= mix (1.0, 0.55, clamp (below * 3.0, 0.0, 1.0));
        land += uGlow * 0.25 * landTexel.g * (1.0 - uDown) * exp (-below * 20.0);
        land *= 1.0 - 0.5 * uDown;
        float haze = 1.0 - exp (-L / LAND_HAZE_L * (0.3 + 0.5 * uFog));
        col = mix (land, hazeColour (dir), clamp (haze, 0.0, 0.97));
    }
    else if (dir.y >= 0.0)
    {
        col = skyColour (dir, true, cover);
        col = mix (col, hazeColour (dir), exp (-tanE * 40.0) * 0.8);
    }
    else
    {
        float t = uCamY / -dir.y;
        vec3 p = dir * t;
        float dist = t * horiz;
        vec3 sl = seaSlope (p.xz, dist);
        float calm = clamp (dist / 9000.0, 0.0, 1.0);
        vec3 n = normalize (vec3 (-sl.x * (1.0 - calm * 0.7), 1.0, -sl.y * (1.0 - calm * 0.7)));
        vec3 refl = reflect (dir, n);
        refl.y = abs (refl.y) + 0.002;
        vec3 sky = skyColour (normalize (refl), false, cover);
        float fres = 0.02 + 0.98 * pow (1.0 - max (dot (-dir, n), 0.0), 5.0);
        float sunUp = max (uSun.y, 0.0);
        vec3 body = uBody * (0.4 + 0.9 * sunUp + 0.35 * max (n.x * uSun.x + n.z * uSun.z, 0.0));
        body *= 1.0 - 0.45 * uDown;
        col = mix (body, sky, clamp (fres, 0.0, 1.0));
        // Sun glint and the glitter in its path.
        float g = max (dot (normalize (refl), uSun), 0.0);
        col += uGlow * (pow (g, 900.0) * 30.0 + pow (g, 60.0) * 0.8) * (1.0 - 0.85 * uDown);
        vec2 cellP = p.xz / MAGIC_CELL + uMagicFrac;
        ivec2 cell = ivec2 (floor (cellP)) + ivec2 (uMagicBase);
        float h = hashCell (cell, 7u);
        if (h < MAGIC_P)
        {
            float tw = sq (sin (uMotion.y * MAGIC_T + h * 600.0));
            vec2 f = fract (cellP) - 0.5;
            float spot = exp (-dot (f, f) * 40.0);
            col += uGlow * spot * tw * pow (g, 12.0) * 5.0 * (1.0 - uDown) * (1.0 - calm);
        }
        // Whitecaps, more of them in the storm's wind, and the foam field.
        float caps = smoothstep (0.72 - 0.12 * stormMask (dir), 0.95, sl.z) * (1.0 - calm);
        float field = 0.0;
        if (uField.z > 0.0)
        {
            float fd = length (p.xz - uField.xy) / uField.z;
            float streak = tiled (uNoise, (p.xz - uField.xy) / 90.0 + uFieldSeed).r;
            field = smoothstep (1.0, 0.4, fd) * smoothstep (0.45, 0.7, streak + sl.z * 0.3);
        }
        col = mix (col, mix (FOAM_SH, FOAM, 0.4 + 0.6 * sunUp) * (1.0 - 0.4 * uDown), clamp (caps * 0.7 + field * 0.8, 0.0, 1.0));

        // The searchlights on the water.
        for (int side = 0; side < 2; ++side)
        {
            if ((uFlags & (1 << side)) == 0) continue;
            vec3 axis = normalize (uCamF - uCamU * 0.12 + uCamR * (side == 0 ? -0.16 : 0.16));
            float a = dot (normalize (p), axis);
            col += uLamp.rgb * uLamp.a * smoothstep (0.97, 0.997, a) * 1.6 / (1.0 + dist * 0.04) * (0.3 + 0.7 * sl.z);
        }

        float haze = 1.0 - exp (-dist / HAZE_L * (0.6 + uFog));
        col = mix (col, hazeColour (dir), clamp (haze, 0.0, 1.0));
    }

    // Sea mist lying on the water, thicker towards the horizon and in the storm.
    float mist = uMist * MIST_DENS * exp (-max (tanE, 0.0) * MIST_HS) * (1.0 - exp (-min (abs (uCamY / min (dir.y, -1e-3)), MIST_L) / MIST_L * 3.0));
    col = mix (col, hazeColour (dir) * 1.05, clamp (mist, 0.0, 0.85));

    // The beams in the mist and drizzle.
    for (int side = 0; side < 2; ++side)
    {
        if ((uFlags & (1 << side)) == 0) continue;
        vec3 axis = normalize (uCamF - uCamU * 0.12 + uCamR * (side == 0 ? -0.16 : 0.16));
        float a = max (dot (dir, axis), 0.0);
        col += uLamp.rgb * uLamp.a * (pow (a, 400.0) * 0.5 + pow (a, 40.0) * 0.12) * (0.5 + uMist);
    }

    // The dashboard's light caught low on the inside of the glass.
    col += uDash * smoothstep (0.22, 0.0, vUv.y);
    col = col * uExposure * uWhite;
    fragColor = vec4 (toDisplay (col), 1.0);
}
