#version 120
// Lookup blend of the texture (multiply, soft light, lighten, screen, overlay,
// colour burn, colour dodge or darken: the lookup image decides).
// s = "srcMap" at srcUV, m = "materialMap" at uv, c = "vMixColor";
// layer L = m.rgb * c.rgb, coverage w = clamp(m.a * c.a, 0, 1),
// B = lutMap(s.rgb, L);
// out = (mix(s.rgb, B, w), s.a).
// Blend lookup "lutMap" (256 x 256): the texel in row y, column x holds B(base, layer)
// with base = y / 255 (the picture) and layer = x / 255; row 0 is the first row of the
// image file. Each channel is looked up on its own, at texel centres.
uniform sampler2D srcMap;
uniform sampler2D materialMap;
uniform sampler2D lutMap;
uniform vec4 vMixColor;
varying vec2 srcUV;
varying vec2 uv;

vec3 blendLookup(vec3 base, vec3 layer)
{
    vec3 u = (clamp(layer, 0.0, 1.0) * 255.0 + 0.5) / 256.0;
    vec3 v = (clamp(base, 0.0, 1.0) * 255.0 + 0.5) / 256.0;
    return vec3(texture2D(lutMap, vec2(u.r, v.r)).r, texture2D(lutMap, vec2(u.g, v.g)).r,
                texture2D(lutMap, vec2(u.b, v.b)).r);
}

void main()
{
    vec4 s = texture2D(srcMap, srcUV);
    vec4 m = texture2D(materialMap, uv);
    vec4 c = vMixColor;
    vec3 L = m.rgb * c.rgb;
    float w = clamp(m.a * c.a, 0.0, 1.0);
    gl_FragColor = vec4(mix(s.rgb, blendLookup(s.rgb, L), w), s.a);
}
