#version 120
// Colour grading through a 4x4 lookup map inside the material's shape.
// s = "srcMap" at srcUV, m = "materialMap" at uv, c = "vMixColor";
// w = clamp(m.a * c.a, 0, 1); out = (mix(s.rgb, lookup4x4(s.rgb), w), s.a).
// 4x4 lookup map "additionalMap" (64 x 64): sixteen 16 x 16 tiles; tile n (blue level n of
// 0..15) sits at tile column n % 4, tile row n / 4 (tile row 0 at the first image row);
// inside a tile the column is the red level and the row the green level (0..15). Red and
// green are filtered by the texture, blue between the two nearest tiles; the map needs
// linear filtering.
uniform sampler2D srcMap;
uniform sampler2D materialMap;
uniform sampler2D additionalMap;
uniform vec4 vMixColor;
varying vec2 srcUV;
varying vec2 uv;

// With FINE_LOOKUP "additionalMap" is the map read at every 8-bit red and green level
// (1024 x 1024, unfiltered: tile n of 256 x 256 at tile column n % 4, tile row n / 4) and
// the colours are whole 8-bit levels (the source read texel for texel).
#ifdef FINE_LOOKUP
#define TILE 256.0
#else
#define TILE 16.0
#endif

vec3 lookup4x4(vec3 c)
{
    c = clamp(c, 0.0, 1.0);
    float b = c.b * 15.0;
    float b0 = floor(b);
    float b1 = min(b0 + 1.0, 15.0);
#ifdef FINE_LOOKUP
    vec2 rg = floor(c.rg * 255.0 + 0.5) + 0.5;
#else
    vec2 rg = c.rg * 15.0 + 0.5;
#endif
    vec2 t0 = (vec2(mod(b0, 4.0), floor(b0 / 4.0)) * TILE + rg) / (4.0 * TILE);
    vec2 t1 = (vec2(mod(b1, 4.0), floor(b1 / 4.0)) * TILE + rg) / (4.0 * TILE);
    return mix(texture2D(additionalMap, t0).rgb, texture2D(additionalMap, t1).rgb, b - b0);
}

void main()
{
    vec4 s = texture2D(srcMap, srcUV);
    float w = clamp(texture2D(materialMap, uv).a * vMixColor.a, 0.0, 1.0);
    gl_FragColor = vec4(mix(s.rgb, lookup4x4(s.rgb), w), s.a);
}
