// The coast's height profile: for each of six rings of land around the camera
// and each column of the view ahead, the elevation tangent of the ridge.
// R: the tangent mapped from TAN_MIN..TAN_MAX to 0..1; G: how much the slope
// faces the sun; B: rock and snow; A: 1 where there is land.
#include <world>
#include <profile>

uniform sampler2D uNoise;
uniform float uHR;          // heading, radians
uniform float uHF;          // height scale of the land
uniform float uTh;          // sun azimuth, radians
uniform float uCamY;
uniform vec4 uLand0, uLand1, uLand2;   // per ring: the camera's position in noise tiles
uniform vec2 uDuneOff;

in vec2 vUv;
out vec4 fragColor;

float fbm (vec2 p)
{
    float sum = 0.0, amp = 0.5;
    for (int i = 0; i < 5; ++i)
    {
        sum += amp * texture (uNoise, p).r;
        p = p * 2.03 + vec2 (0.37, 0.71);
        amp *= 0.5;
    }
    return sum / 0.97;
}

float ringDistance (int ring)
{
    if (ring == 0) return LA;
    if (ring == 1) return LB;
    if (ring == 2) return LC;
    if (ring == 3) return NEAR0;
    return NEAR1;
}

vec2 ringOffset (int ring)
{
    if (ring == 0) return uLand0.xy;
    if (ring == 1) return uLand0.zw;
    if (ring == 2) return uLand1.xy;
    if (ring == 3) return uLand1.zw;
    if (ring == 4) return uLand2.xy;
    return uDuneOff;
}

// Height of a ring at a world azimuth; the coast threshold rises for the near rings.
float ringHeight (int ring, float az)
{
    float L = ringDistance (min (ring, 4));
    vec2 dir = vec2 (sin (az), cos (az));
    float scale = ring == 5 ? DUNE_N.x : L * 0.45;
    vec2 p = ringOffset (ring) + dir * L / scale;
    float n = fbm (p * 0.25);
    float coast = mix (C0, C1, float (ring) / 5.0);
    float land = smoothstep (coast, coast + 0.12, n);
    if (land <= 0.0)
        return 0.0;
    int band = min (ring, 4);
    float shape = pow (clamp ((n - coast) / (1.0 - coast), 0.0, 1.0), ring == 0 ? 0.8 : 1.3);
    if (ring == 5)
        return land * (BMIN[4] + DUNE_P * (0.6 + 0.4 * texture (uNoise, p * DUNE_N.y).g));
    return land * (BMIN[band] + (BMAX[band] - BMIN[band]) * shape) * uHF;
}

void main()
{
    int ring = clamp (int (vUv.y * 6.0), 0, 5);
    float L = ringDistance (min (ring, 4)) - (ring == 5 ? 250.0 : 0.0);
    float column = (PROF_X1 - PROF_X0) / COLS_F;
    float tx = mix (PROF_X0, PROF_X1, vUv.x);

    // The ridge over the column's width, so thin peaks do not flicker.
    float best = -1.0, bestAz = 0.0;
    for (int i = 0; i < BAND_STEPS; ++i)
    {
        float az = uHR + atan (tx + column * (float (i) / BAND_STEPS_F - 0.5));
        float h = ringHeight (ring, az);
        if (h > best) { best = h; bestAz = az; }
    }

    if (best <= 0.0)
    {
        fragColor = vec4 (0.0);
        return;
    }

    float tanE = (best - uCamY) / L;
    float slope = (ringHeight (ring, bestAz + 0.004) - ringHeight (ring, bestAz - 0.004)) / (L * 0.008);
    float facing = clamp (0.5 + 0.5 * slope * sign (sin (uTh - bestAz)) * 2.0, 0.0, 1.0);
    float rock = smoothstep (R_T, 1.0, best / max (BMAX[min (ring, 4)], 1.0));
    fragColor = vec4 (clamp ((tanE - TAN_MIN) / (TAN_MAX - TAN_MIN), 0.0, 1.0), facing, rock, 1.0);
}
