mat2 rot (float a) { float c = cos (a), s = sin (a); return mat2 (c, s, -s, c); }
mat2 rotT (float a) { return transpose (rot (a)); }

// Rolls highlights off above 0.8 instead of clipping them.
vec3 softClip (vec3 c) { return mix (c, 0.8 + 0.2 * tanh ((c - 0.8) * 5.0), step (0.8, c)); }

vec3 toDisplay (vec3 c) { return pow (max (softClip (c), 0.0), vec3 (1.0 / 2.2)); }
