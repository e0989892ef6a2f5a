#version 120
// Lipstick whose colour comes from a 4x4 lookup map, inside the mask.
// s = "srcMap" at srcUV, k = "maskMap" red at maskUV, c = "vMixColor", uLightValue = brightness;
// layer L = lookup4x4(s.rgb), coverage = k * c.a;
// 4x4 lookup map "additionalMap" (64 x 64): sixteen 16 x 16 tiles; tile n (blue level n of
// 0..15) sits at tile column n % 4, tile row n / 4 (tile row 0 at the first image row);
// inside a tile the column is the red level and the row the green level (0..15). Red and
// green are filtered by the texture, blue between the two nearest tiles; the map needs
// linear filtering.
// w0 = clamp(coverage, 0, 1), w = blendWeight(w0), t = mix(s.rgb, lutMap(s.rgb, L), w) (hard light),
// h = levelMap(Lum(s.rgb)); out = (clamp(t + uLightValue * h * w0, 0, 1), s.a), Lum as 0.3 r +
// 0.59 g + 0.11 b. c.a carries the opacity alone (the pass sets it so with a brightness).
// Blend lookup "lutMap" (256 x 256): the texel in row y, column x holds B(base, layer)
// with base = y / 255 (the picture) and layer = x / 255; row 0 is the first row of the
// image file. Each channel is looked up on its own, at texel centres.
// Curves "blend_weight_texture" and "level_map_texture" (256 x 1): column x holds
// f(x / 255); blend weight f(w) = w * w * (3 - 2 w), level map
// f(y) = clamp((y - 0.5) / 0.5, 0, 1)^2.
uniform sampler2D srcMap;
uniform sampler2D lutMap;
uniform sampler2D additionalMap;
uniform sampler2D maskMap;
uniform vec4 vMixColor;
uniform float uLightValue;
uniform sampler2D blend_weight_texture;
uniform sampler2D level_map_texture;
varying vec2 srcUV;
varying vec2 maskUV;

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

vec3 blendLookup(vec3 base, vec3 layer)
{
    vec3 u = (clamp(layer, 0.0, 1.0) * 255.0 + 0.5) / 256.0;
    vec3 v = (clamp(base, 0.0, 1.0) * 255.0 + 0.5) / 256.0;
    return vec3(texture2D(lutMap, vec2(u.r, v.r)).r, texture2D(lutMap, vec2(u.g, v.g)).r,
                texture2D(lutMap, vec2(u.b, v.b)).r);
}

float curve(sampler2D map, float v)
{
    return texture2D(map, vec2((clamp(v, 0.0, 1.0) * 255.0 + 0.5) / 256.0, 0.5)).r;
}

float lum(vec3 c)
{
    return dot(c, vec3(0.3, 0.59, 0.11));
}

void main()
{
    vec4 s = texture2D(srcMap, srcUV);
    float k = texture2D(maskMap, maskUV).r;
    vec4 c = vMixColor;
    vec3 L = lookup4x4(s.rgb);
    float w0 = clamp(k * c.a, 0.0, 1.0);
    float w = curve(blend_weight_texture, w0);
    vec3 t = mix(s.rgb, blendLookup(s.rgb, L), w);
    float h = curve(level_map_texture, lum(s.rgb));
    gl_FragColor = vec4(clamp(t + uLightValue * h * w0, 0.0, 1.0), s.a);
}
