#version 120
// Lipstick with highlights: the texture, hard-light blended onto the lips.
// s = "srcMap" at srcUV, m = "materialMap" at uv, c = "vMixColor", uLightValue = brightness;
// layer L = m.rgb * c.rgb, coverage = m.a * c.a;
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
uniform sampler2D materialMap;
uniform sampler2D lutMap;
uniform vec4 vMixColor;
uniform float uLightValue;
uniform sampler2D blend_weight_texture;
uniform sampler2D level_map_texture;
varying vec2 srcUV;
varying vec2 uv;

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
    vec4 m = texture2D(materialMap, uv);
    vec4 c = vMixColor;
    vec3 L = m.rgb * c.rgb;
    float w0 = clamp(m.a * c.a, 0.0, 1.0);
    float w = curve(blend_weight_texture, w0);
    vec3 t = mix(s.rgb, blendLookup(s.rgb, L), w);
    float h = curve(level_map_texture, lum(s.rgb));
    gl_FragColor = vec4(clamp(t + uLightValue * h * w0, 0.0, 1.0), s.a);
}
