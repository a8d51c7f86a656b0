// The windscreen: its panes and posts, the wet film of fine drops that builds
// up where the wipers have not passed lately, the wipers themselves and the
// spinning clear-view disc. Premultiplied over the scene.
#include <glass>
#include "titan/hash.glsl"
#include "titan/util.glsl"

uniform sampler2D uNoise;
uniform vec2 uRes;
uniform float uAspect;
uniform vec2 uTan;
uniform vec4 uWipe;         // the wipers' angles now, radians from upright
uniform vec4 uStroke;       // time into the wiper cycle, stroke time, cycle time (0: parked), rain 0..1
uniform vec2 uRotor;        // the disc's angle, and how wet its rim is

in vec2 vUv;
out vec4 fragColor;

// How long ago a blade of the given stroke crossed the angle; large when never.
float sinceWiped (float angle, vec4 stroke)
{
    if (uStroke.z <= 0.0) return 1e4;
    float k = clamp ((angle - stroke.x) / (stroke.y - stroke.x), 0.0, 1.0);
    float s1 = acos (1.0 - 2.0 * k) / 6.2831853;
    float t1 = s1 * uStroke.y, t2 = (1.0 - s1) * uStroke.y;
    float tc = uStroke.x;
    if (tc >= t2) return tc - t2;
    if (tc >= t1) return tc - t1;
    return tc + uStroke.z - t2;
}

vec4 over (vec4 top, vec4 under) { return top + under * (1.0 - top.a); }

void main()
{
    // Cabin pixels: the cabin's height fills the frame, its width centred.
    vec2 cab = vec2 ((vUv.x - 0.5) * uAspect * CAB_PX.y + CAB_PX.x * 0.5, vUv.y * CAB_PX.y);
    float px = CAB_PX.y / uRes.y;                    // cabin pixels per frame pixel
    float rain = uStroke.w;

    // Which pane: the wipers' panes, else the disc's.
    int pane = -1;
    float post = 1e4;
    for (int i = 0; i < NW; ++i)
    {
        float left = WM[i].x + WM[i].y * cab.y, right = WM[i].z + WM[i].w * cab.y;
        post = min (post, min (abs (cab.x - left), abs (cab.x - right)));
        if (cab.x > left && cab.x < right) pane = i;
    }

    float film = 1.0;
    vec4 ink = vec4 (0.0);

    if (pane >= 0)
    {
        vec2 d = cab - WP[pane];
        float r = length (d);
        float angle = atan (d.x, d.y);
        if (r > WA[pane].z && r < WA[pane].w && angle > min (WA[pane].x, WA[pane].y) && angle < max (WA[pane].x, WA[pane].y))
            film = 1.0 - exp (-sinceWiped (angle, WA[pane]) * FILM_RATE);
    }
    else
    {
        float r = length (cab - HUB.xy);
        film = r < ROT_R ? 0.0 : 1.0;
        // The disc: a thin bright rim, faint rings turning with it, the hub.
        float rim = exp (-sq ((r - ROT_R) / (2.5 * px + 1.0)));
        float turn = atan (cab.y - HUB.y, cab.x - HUB.x) + uRotor.x;
        float rings = r < ROT_R ? 0.025 * (0.5 + 0.5 * sin (r * 0.35 + 3.0 * sin (turn))) : 0.0;
        ink = over (vec4 (vec3 (0.5, 0.52, 0.55) * rim * 0.5, rim * 0.45), ink);
        ink = over (vec4 (vec3 (rings), rings), ink);
        float hub = smoothstep (HUB.z + px, HUB.z - px, length (cab - HUB.xy));
        float hubLit = 0.1 + 0.2 * clamp (dot (normalize (cab - HUB.xy + 1e-3), vec2 (-0.6, 0.8)), 0.0, 1.0);
        ink = over (vec4 (vec3 (hubLit) * hub, hub), ink);
    }

    // The fine drops: one to a cell, where the film is.
    vec4 wet = vec4 (0.0);
    for (int layer = 0; layer < 2; ++layer)
    {
        float cell = CELL * (layer == 0 ? 1.0 : 0.55);
        vec2 g = cab / cell;
        ivec2 c = ivec2 (floor (g));
        float h = hashCell (c, uint (3 + layer));
        float present = step (h, film * rain * FLAKE_RATE);
        if (present > 0.0)
        {
            vec2 centre = vec2 (hashCell (c, 11u), hashCell (c, 12u)) * 0.6 + 0.2;
            float rad = (0.12 + 0.22 * hashCell (c, 13u)) * FINE;
            vec2 f = (fract (g) - centre) / rad;
            float q = dot (f, f);
            if (q < 1.0)
            {
                float edge = smoothstep (0.55, 1.0, q);
                float spot = exp (-dot (f - vec2 (-0.35, 0.4), f - vec2 (-0.35, 0.4)) * 9.0);
                float lower = smoothstep (0.0, -0.9, f.y) * (1.0 - edge);
                vec3 c3 = vec3 (0.03) * edge * 0.5 + vec3 (0.85, 0.88, 0.9) * spot * 0.55 + vec3 (0.6, 0.62, 0.66) * lower * 0.2;
                float a = clamp (edge * 0.22 + spot * 0.45 + lower * 0.12 + 0.03, 0.0, 1.0) * smoothstep (1.0, 0.85, q);
                wet = over (vec4 (c3 * a, a), wet);
            }
        }
    }

    // The film scatters light: a veil that the rain thickens.
    float veilNoise = texture (uNoise, cab / 900.0).r;
    float veil = film * rain * SB * (0.7 + 0.6 * veilNoise);
    vec4 colour = over (wet, vec4 (vec3 (0.55, 0.58, 0.62) * veil * CB, veil));
    colour = over (ink, colour);

    // The wipers: a dark arm from the pivot, the rubber blade along the stroke.
    for (int i = 0; i < NW; ++i)
    {
        float a = uWipe[i];
        vec2 axis = vec2 (sin (a), cos (a));
        vec2 d = cab - WP[i];
        float along = dot (d, axis);
        float across = abs (d.x * axis.y - d.y * axis.x);
        float blade = step (WA[i].z, along) * step (along, WA[i].w) * smoothstep (WW * 0.5 + px, WW * 0.5 - px, across);
        float arm = step (0.0, along) * step (along, WA[i].w * 0.97) * smoothstep (WW * 0.32 + px, WW * 0.32 - px, abs (across - WW * 0.9));
        float cap = smoothstep (WW * 1.3 + px, WW * 1.3 - px, length (d));
        float m = max (max (blade, arm), cap);
        float sheen = SHR * smoothstep (WW * 0.5, 0.0, across) * blade;
        colour = over (vec4 (vec3 (0.018 + sheen) * m, m), colour);
    }

    // The posts between the panes and the frame's edges.
    float frame = smoothstep (YB + px, YB - px, cab.y) + smoothstep (ZB - px, ZB + px, cab.y);
    float postInk = smoothstep (9.0 + px, 9.0 - px, post);
    float solid = clamp (frame + postInk, 0.0, 1.0);
    float postLit = 0.03 + 0.02 * veilNoise;
    colour = over (vec4 (vec3 (postLit) * solid, solid), colour);

    fragColor = vec4 (toDisplay (colour.rgb / max (colour.a, 1e-4)) * colour.a, colour.a);
}
