// Camera space (x right, y up, z ahead) to pixels.
vec2 toPixels (vec3 p)
{
    vec2 t = p.xy / max (p.z, 1e-4);
    return (vec2 (t.x / uTan.x, (t.y - uShear) / uTan.y) * 0.5 + 0.5) * uRes;
}
