// Integer hashing: cheap, stable across drivers, no sine tricks.
uint hashMix (uint x)
{
    x ^= x >> 16u; x *= 0x7feb352du;
    x ^= x >> 15u; x *= 0x846ca68bu;
    x ^= x >> 16u;
    return x;
}

float hash01 (uint i, uint seed) { return float (hashMix (i * 0x9e3779b9u + hashMix (seed)) >> 8u) * (1.0 / 16777216.0); }

float hashCell (ivec2 c, uint seed) { return hash01 (uint (c.x) * 73856093u ^ uint (c.y) * 19349663u, seed); }

float sq (float x) { return x * x; }
