// A drop on the glass: six vertices of one record, a quad around it.
uniform vec2 uRes;
uniform float uAspect;

in vec4 aDrop;          // x, y in the frame (0..1), radius in frame heights, stretch downwards
in float aDropA;        // opacity
out vec2 vLocal;
out float vAlpha;
out float vStretch;

void main()
{
    const int quad[6] = int[6] (0, 1, 2, 2, 1, 3);
    int k = quad[gl_VertexID % 6];
    vec2 corner = vec2 ((k & 1) == 0 ? -1.0 : 1.0, (k & 2) == 0 ? -1.0 - aDrop.w : 1.0);
    vLocal = corner;
    vAlpha = aDropA;
    vStretch = aDrop.w;
    vec2 p = aDrop.xy + corner * vec2 (aDrop.z / uAspect, aDrop.z);
    gl_Position = vec4 (p * 2.0 - 1.0, 0.0, 1.0);
}
