#version 120
// Luminosity blend of a textured 3D mesh.
// s = "srcMap" at srcUV, m = "materialMap" at uv, c = "vMixColor";
// layer L = m.rgb * c.rgb, coverage w = clamp(m.a * c.a, 0, 1),
// B = SetLum(s.rgb, Lum(L)) (luminosity: luminance of the layer, hue and saturation of the picture);
// out = (mix(s.rgb, B, w), s.a).
// Lum(c) = 0.3 r + 0.59 g + 0.11 b; SetLum adds the luminance difference and clips
// the colour into 0..1 about its luminance (the usual non-separable blend modes).
uniform sampler2D srcMap;
uniform sampler2D materialMap;
uniform vec4 vMixColor;
varying vec2 srcUV;
varying vec2 uv;

float lum(vec3 c)
{
    return dot(c, vec3(0.3, 0.59, 0.11));
}

vec3 setLum(vec3 c, float l)
{
    c += l - lum(c);
    float L = lum(c);
    float n = min(min(c.r, c.g), c.b);
    float x = max(max(c.r, c.g), c.b);
    if (n < 0.0) c = L + (c - L) * L / (L - n);
    if (x > 1.0) c = L + (c - L) * (1.0 - L) / (x - L);
    return c;
}

void main()
{
    vec4 s = texture2D(srcMap, srcUV);
    vec4 m = texture2D(materialMap, uv);
    vec4 c = vMixColor;
    vec3 L = m.rgb * c.rgb;
    float w = clamp(m.a * c.a, 0.0, 1.0);
    gl_FragColor = vec4(mix(s.rgb, setLum(s.rgb, lum(L)), w), s.a);
}
