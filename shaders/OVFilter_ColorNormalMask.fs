#version 120
// Normal blend of the colour through the mask.
// s = "srcMap" at srcUV, m = "materialMap" at uv, c = "vMixColor", k = "maskMap" red at maskUV;
// layer L = c.rgb, coverage w = clamp(m.a * c.a * k, 0, 1),
// B = L;
// out = (mix(s.rgb, B, w), s.a).
uniform sampler2D srcMap;
uniform sampler2D materialMap;
uniform sampler2D maskMap;
uniform vec4 vMixColor;
varying vec2 srcUV;
varying vec2 uv;
varying vec2 maskUV;

void main()
{
    vec4 s = texture2D(srcMap, srcUV);
    vec4 m = texture2D(materialMap, uv);
    vec4 c = vMixColor;
    float k = texture2D(maskMap, maskUV).r;
    vec3 L = c.rgb;
    float w = clamp(m.a * c.a * k, 0.0, 1.0);
    gl_FragColor = vec4(mix(s.rgb, L, w), s.a);
}
