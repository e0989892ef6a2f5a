#version 120
// Ghost trail: the current frame mixed with the previous output (weighted by its alpha,
// so an empty previous output leaves the frame alone), then graded through a lookup
// table of 16 levels (64 x 64 image, 4 x 4 tiles) or, with BIG_LUT, 64 levels (512 x 512,
// 8 x 8 tiles). Tile n holds blue level n at column n % tiles, row n / tiles; inside a
// tile red runs along the columns and green along the rows.
uniform sampler2D thisFrame;
uniform sampler2D lastFrame;
uniform sampler2D lookupTable;
varying vec2 uv;

#ifdef BIG_LUT
const float kLevels = 64.0;
const float kTiles = 8.0;
#else
const float kLevels = 16.0;
const float kTiles = 4.0;
#endif

vec2 TileOrigin(float level)
{
    return vec2(mod(level, kTiles), floor(level / kTiles)) / kTiles;
}

vec3 Grade(vec3 c)
{
    float b = clamp(c.b, 0.0, 1.0) * (kLevels - 1.0);
    float b0 = floor(b);
    float b1 = min(b0 + 1.0, kLevels - 1.0);
    vec2 inside = (clamp(c.rg, 0.0, 1.0) * (kLevels - 1.0) + 0.5) / (kLevels * kTiles);
    vec3 g0 = texture2D(lookupTable, TileOrigin(b0) + inside).rgb;
    vec3 g1 = texture2D(lookupTable, TileOrigin(b1) + inside).rgb;
    return mix(g0, g1, b - b0);
}

void main()
{
    vec4 current = texture2D(thisFrame, uv);
    vec4 last = texture2D(lastFrame, uv);
    vec3 mixed = mix(current.rgb, last.rgb, 0.5 * last.a);
    gl_FragColor = vec4(Grade(mixed), 1.0);
}
