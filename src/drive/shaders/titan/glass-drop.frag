// Shading of a drop on the glass: a lens that turns the world upside down,
// so its lower half carries the bright sky; a dark rim where it bends the
// light away, and the glint of the sun near its top. Premultiplied.
in vec2 vLocal;
in float vAlpha;
in float vStretch;
out vec4 fragColor;

void main()
{
    // A drop that runs is longer below its head.
    vec2 p = vLocal;
    if (p.y < 0.0) p.y /= 1.0 + vStretch;
    float q = dot (p, p);
    if (q > 1.0) discard;
    float edge = smoothstep (0.45, 1.0, q);
    float inside = 1.0 - edge;
    float skyBelow = smoothstep (0.2, -0.8, p.y) * inside;
    vec2 g = p - vec2 (-0.3, 0.42);
    float glint = exp (-dot (g, g) * 22.0);
    vec3 c = vec3 (0.015, 0.02, 0.025) * edge + vec3 (0.72, 0.76, 0.8) * skyBelow * 0.55 + vec3 (1.0) * glint * 0.9;
    float a = clamp (edge * 0.75 + skyBelow * 0.45 + glint + 0.1, 0.0, 1.0) * smoothstep (1.0, 0.9, q) * vAlpha;
    fragColor = vec4 (pow (c, vec3 (1.0 / 2.2)) * a, a);
}
