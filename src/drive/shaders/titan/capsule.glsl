// One corner (0 to 5) of a screen-space capsule from a to b with radius r,
// in pixels; local gets the corner in the capsule's own frame. Returns the
// capsule's length.
float capsuleCorner (vec2 a, vec2 b, float r, int corner, out vec2 pixel, out vec2 local)
{
    vec2 d = b - a;
    float len = length (d);
    vec2 ax = len > 1e-4 ? d / len : vec2 (1.0, 0.0);
    vec2 ay = vec2 (-ax.y, ax.x);
    const int quad[6] = int[6] (0, 1, 2, 2, 1, 3);
    int k = quad[corner];
    vec2 q = vec2 ((k & 1) == 0 ? -r : len + r, (k & 2) == 0 ? -r : r);
    local = q;
    pixel = a + ax * q.x + ay * q.y;
    return len;
}
