// A faint dark sheen along the trail. Premultiplied.
in float vAcross;
in vec3 vBehind;
out vec4 fragColor;

void main()
{
    float a = 0.22 * (1.0 - vAcross * vAcross);
    fragColor = vec4 (pow (vBehind * 0.6, vec3 (1.0 / 2.2)) * a, a);
}
