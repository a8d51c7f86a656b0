// A trail left on the glass by a running drop: a segment as six vertices of
// a quad. It takes the colour of what shows behind it.
uniform vec2 uRes;
uniform float uHorizonV;    // the horizon's height in the frame, 0..1
uniform vec3 uSkyLo, uSkyHi, uSeaFar, uSeaNear, uMistC;

in vec4 aSeg;           // from x, y to x, y in the frame (0..1)
in float aW;            // width in pixels
out float vAcross;
out vec3 vBehind;

void main()
{
    const int quad[6] = int[6] (0, 1, 2, 2, 1, 3);
    int k = quad[gl_VertexID % 6];
    vec2 a = aSeg.xy * uRes, b = aSeg.zw * uRes;
    vec2 d = b - a;
    float len = max (length (d), 1e-3);
    vec2 n = vec2 (-d.y, d.x) / len;
    vec2 p = ((k & 1) == 0 ? a : b) + n * aW * ((k & 2) == 0 ? -0.5 : 0.5);
    vAcross = (k & 2) == 0 ? -1.0 : 1.0;
    float y = ((k & 1) == 0 ? aSeg.y : aSeg.w) - uHorizonV;
    vBehind = y > 0.0 ? mix (uSkyLo, uSkyHi, clamp (y * 2.5, 0.0, 1.0)) : mix (uSeaFar, uSeaNear, clamp (-y * 2.0, 0.0, 1.0));
    vBehind = mix (vBehind, uMistC, 0.3);
    gl_Position = vec4 (p / uRes * 2.0 - 1.0, 0.0, 1.0);
}
