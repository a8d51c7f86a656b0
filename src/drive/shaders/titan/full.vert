// A triangle that covers the screen, from the vertex index alone.
in float aZero;
out vec2 vUv;

void main()
{
    vec2 p = vec2 (float ((gl_VertexID << 1) & 2), float (gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4 (p * 2.0 - 1.0 + vec2 (aZero, 0.0), 0.0, 1.0);
}
