#version 120
// Normal blend of the texture.
// s = "srcMap" at srcUV, m = "materialMap" at uv, c = "vMixColor";
// layer L = m.rgb * c.rgb, coverage w = clamp(m.a * c.a, 0, 1),
// B = L;
// out = (mix(s.rgb, B, w), s.a).
uniform sampler2D srcMap;
uniform sampler2D materialMap;
uniform vec4 vMixColor;
varying vec2 srcUV;
varying vec2 uv;

void main()
{
    vec4 s = texture2D(srcMap, srcUV);
    vec4 m = texture2D(materialMap, uv);
    vec4 c = vMixColor;
    vec3 L = m.rgb * c.rgb;
    float w = clamp(m.a * c.a, 0.0, 1.0);
    gl_FragColor = vec4(mix(s.rgb, L, w), s.a);
}
